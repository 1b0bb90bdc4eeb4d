/*
 * Turns a dense covering matrix into two compressed lists, the columns of each row and the rows of
 * each column, and runs a greedy cover over them. Run takes columns by score from a heap until no
 * open row is left uncovered, then Finish uses the same coverage counts to drop redundant columns
 * and total the cost. WeightedGreedyCover is the plain case, with all rows open, all columns
 * usable and price equal to cost.
 */
#include "Covering/CoverIndex.h"

#include <algorithm>

#include "Kernel/Exceptions.h"

namespace kaon {

CoverIndex::CoverIndex(const CovMatrix& matrix)
    : rows(static_cast<std::int32_t>(matrix.rows())),
      columns(static_cast<std::int32_t>(matrix.columns())),
      costs(matrix.costs) {
    const auto m = static_cast<std::size_t>(rows);
    const auto n = static_cast<std::size_t>(columns);
    rowStart.assign(m + 1, 0);
    colStart.assign(n + 1, 0);
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint8_t* row = matrix.row(static_cast<std::uint32_t>(i));
        for (std::size_t j = 0; j < n; ++j) {
            if (row[j] == 0) continue;
            rowCols.push_back(static_cast<std::int32_t>(j));
            ++colStart[j + 1];
        }
        rowStart[i + 1] = static_cast<std::int32_t>(rowCols.size());
    }
    // Counts were stored one slot up, so the running sum makes them start positions: columns with
    // 2, 0 and 3 rows give 0, 2, 2, 5.
    for (std::size_t j = 0; j < n; ++j) colStart[j + 1] += colStart[j];
    colRows.resize(rowCols.size());
    std::vector<std::int32_t> fill(colStart.begin(), colStart.end() - 1);
    for (std::size_t i = 0; i < m; ++i)
        for (const std::int32_t j : ColumnsOf(static_cast<std::int32_t>(i)))
            colRows[static_cast<std::size_t>(fill[static_cast<std::size_t>(j)]++)] = static_cast<std::int32_t>(i);
}

// Columns already in cover on entry count as chosen, though Finish may still drop them. Returns -1
// when an open row has no usable column left; cover then holds the partial, untrimmed choice.
std::int64_t GreedyCover::Run(const CoverIndex& index, std::span<const std::uint8_t> open,
                              std::span<const std::uint8_t> usable, std::span<const double> price,
                              std::vector<std::int32_t>& cover) {
    const auto m = static_cast<std::size_t>(index.rows);
    const auto n = static_cast<std::size_t>(index.columns);
    covered.assign(m, 0);
    newCount.assign(n, 0);
    inCover.assign(n, 0);
    for (const std::int32_t j : cover) {
        inCover[static_cast<std::size_t>(j)] = 1;
        for (const std::int32_t i : index.RowsOf(j)) ++covered[static_cast<std::size_t>(i)];
    }
    std::size_t remaining = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (open[i] == 0 || covered[i] != 0) continue;
        ++remaining;
        for (const std::int32_t j : index.ColumnsOf(static_cast<std::int32_t>(i))) ++newCount[static_cast<std::size_t>(j)];
    }
    // Price 6 over 3 new rows scores 2, price -2 over 3 new rows scores -6. With either formula
    // the score never falls as the count falls.
    const auto score = [&](std::size_t j, std::int32_t k) {
        return price[j] > 0 ? price[j] / k : price[j] * k;
    };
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
        if (k == 0) continue;
        // Counts fall while an entry waits in the heap. An outdated entry goes back with its
        // current score, so no search through the heap is needed when a count changes.
        if (k != top.newRows) {
            heap.push_back({score(j, k), top.column, k});
            std::push_heap(heap.begin(), heap.end());
            continue;
        }
        cover.push_back(top.column);
        inCover[j] = 1;
        for (const std::int32_t i : index.RowsOf(top.column)) {
            const auto r = static_cast<std::size_t>(i);
            // The increment must also run for closed rows, because Finish lowers the count of
            // every row of a dropped column.
            if (covered[r]++ != 0 || open[r] == 0) continue;
            --remaining;
            for (const std::int32_t other : index.ColumnsOf(i)) --newCount[static_cast<std::size_t>(other)];
        }
    }
    return Finish(index, open, cover);
}

std::int64_t GreedyCover::Finish(const CoverIndex& index, std::span<const std::uint8_t> open,
                                 std::vector<std::int32_t>& cover) {
    // Costliest first, so that the cheap columns that remain do the covering.
    std::sort(cover.begin(), cover.end(), [&](std::int32_t a, std::int32_t b) {
        const std::int32_t ca = index.costs[static_cast<std::size_t>(a)];
        const std::int32_t cb = index.costs[static_cast<std::size_t>(b)];
        return ca != cb ? ca > cb : a < b;
    });
    std::int64_t total = 0;
    std::size_t kept = 0;
    for (const std::int32_t j : cover) {
        bool redundant = true;
        for (const std::int32_t i : index.RowsOf(j)) {
            const auto r = static_cast<std::size_t>(i);
            if (open[r] != 0 && covered[r] < 2) {
                redundant = false;
                break;
            }
        }
        if (redundant) {
            // Lowering the counts at once keeps two columns that back each other up from both
            // being dropped.
            for (const std::int32_t i : index.RowsOf(j)) --covered[static_cast<std::size_t>(i)];
            continue;
        }
        cover[kept++] = j;
        total += index.costs[static_cast<std::size_t>(j)];
    }
    cover.resize(kept);
    return total;
}

std::vector<std::int32_t> WeightedGreedyCover(const CovMatrix& matrix) {
    const CoverIndex index(matrix);
    // One array of ones serves as both the row mask and the column mask, hence the larger of the
    // two sizes.
    const std::vector<std::uint8_t> all(static_cast<std::size_t>(std::max(index.rows, index.columns)), 1);
    const std::vector<double> price(index.costs.begin(), index.costs.end());
    std::vector<std::int32_t> cover;
    GreedyCover greedy;
    if (greedy.Run(index, all, all, price, cover) < 0)
        throw RuntimeException("WeightedGreedyCover: Something's wrong. Some rows are not covered.");
    return cover;
}

}  // namespace kaon
