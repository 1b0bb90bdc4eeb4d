/*
 * Builds a cover greedily and then trims it. Run counts the cover's columns at each row and the
 * open rows each column would newly cover, then takes columns from a scored heap until no open row
 * is left. Heap entries are not updated when counts change, only checked at the top. Finish reads
 * the covered counts that Run leaves behind, so it has to come last.
 */
#include "Covering/GreedyCover.h"

#include <algorithm>

#include "Kernel/Exceptions.h"

namespace kaon {

std::int64_t GreedyCover::Run(const CovMatrix& matrix, std::span<const std::uint8_t> open,
                              std::span<const std::uint8_t> usable, std::span<const double> price,
                              std::vector<std::int32_t>& cover, std::span<const double> rowPrice) {
    const auto m = std::size_t{matrix.rows()};
    const auto n = std::size_t{matrix.columns()};
    covered.assign(m, 0);
    newCount.assign(n, 0);
    inCover.assign(n, 0);
    for (const std::int32_t j : cover) {
        inCover[static_cast<std::size_t>(j)] = 1;
        for (const std::uint32_t i : matrix.rowsOf(static_cast<std::uint32_t>(j))) ++covered[i];
    }
    std::size_t remaining = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (open[i] == 0 || covered[i] != 0) continue;
        ++remaining;
        for (const std::uint32_t j : matrix.columnsOf(static_cast<std::uint32_t>(i))) ++newCount[j];
    }
    const bool rising = !rowPrice.empty();
    if (rising) current.assign(price.begin(), price.end());
    const std::span<const double> now = rising ? std::span<const double>(current) : price;
    // When k falls from 3 to 1, a price of 6 scores 2 and then 6, a price of -6 scores -18 and
    // then -6. Both rise, which the unrefreshed heap relies on.
    const auto score = [&](std::size_t j, std::int32_t k) { return now[j] > 0 ? now[j] / k : now[j] * k; };
    heap.clear();
    for (std::size_t j = 0; j < n; ++j)
        if (usable[j] != 0 && inCover[j] == 0 && newCount[j] > 0)
            heap.push_back({score(j, newCount[j]), static_cast<std::int32_t>(j), newCount[j]});
    std::make_heap(heap.begin(), heap.end());
    while (remaining > 0) {
        if (heap.empty()) return -1;
        std::pop_heap(heap.begin(), heap.end());
        const Entry top = heap.back();
        heap.pop_back();
        const auto j = static_cast<std::size_t>(top.column);
        const std::int32_t k = newCount[j];
        // Counts only fall, so this column can add nothing later; rescoring it would also divide
        // by zero.
        if (k == 0) continue;
        // A price in current changes only together with the column's count, so comparing counts
        // finds outdated prices too.
        if (k != top.newRows) {
            heap.push_back({score(j, k), top.column, k});
            std::push_heap(heap.begin(), heap.end());
            continue;
        }
        cover.push_back(top.column);
        inCover[j] = 1;
        for (const std::uint32_t r : matrix.rowsOf(static_cast<std::uint32_t>(top.column))) {
            // The count rises even for rows that are skipped, because Finish needs the number of
            // columns at each row.
            if (covered[r]++ != 0 || open[r] == 0) continue;
            --remaining;
            if (rising) {
                for (const std::uint32_t other : matrix.columnsOf(r)) {
                    --newCount[other];
                    current[other] += rowPrice[r];
                }
            } else {
                for (const std::uint32_t other : matrix.columnsOf(r)) --newCount[other];
            }
        }
    }
    return Finish(matrix, open, cover);
}

std::int64_t GreedyCover::Finish(const CovMatrix& matrix, std::span<const std::uint8_t> open,
                                 std::vector<std::int32_t>& cover) {
    // Costliest first, so that the cheap columns that remain do the covering.
    std::sort(cover.begin(), cover.end(), [&](std::int32_t a, std::int32_t b) {
        const std::int32_t ca = matrix.costs[static_cast<std::size_t>(a)];
        const std::int32_t cb = matrix.costs[static_cast<std::size_t>(b)];
        return ca != cb ? ca > cb : a < b;
    });
    std::int64_t total = 0;
    std::size_t kept = 0;
    for (const std::int32_t j : cover) {
        bool redundant = true;
        // Say cost 5 covers rows 1 and 2, cost 3 row 1 and cost 2 row 2. The first finds both
        // counts at 2 and goes; the counts drop to 1, so the other two stay.
        for (const std::uint32_t r : matrix.rowsOf(static_cast<std::uint32_t>(j))) {
            if (open[r] != 0 && covered[r] < 2) {
                redundant = false;
                break;
            }
        }
        if (redundant) {
            for (const std::uint32_t r : matrix.rowsOf(static_cast<std::uint32_t>(j))) --covered[r];
            continue;
        }
        cover[kept++] = j;
        total += matrix.costs[static_cast<std::size_t>(j)];
    }
    cover.resize(kept);
    return total;
}

std::vector<std::int32_t> WeightedGreedyCover(const CovMatrix& matrix) {
    // One vector serves as both the row and the column flags, hence the longer of the two lengths.
    const std::vector<std::uint8_t> all(std::max(matrix.rows(), matrix.columns()), 1);
    const std::vector<double> price(matrix.costs.begin(), matrix.costs.end());
    std::vector<std::int32_t> cover;
    GreedyCover greedy;
    if (greedy.Run(matrix, all, all, price, cover) < 0)
        throw RuntimeException("WeightedGreedyCover: Something's wrong. Some rows are not covered.");
    return cover;
}

}  // namespace kaon
