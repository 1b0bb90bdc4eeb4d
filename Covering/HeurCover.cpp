#include "Covering/HeurCover.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>
#include <utility>

#include "Kernel/Exceptions.h"

namespace kaon {

template <typename Id>
void BasicHeurCover<Id>::IndexList::init(std::uint32_t n) {
    next.resize(std::size_t{n} + 1);
    prev.resize(std::size_t{n} + 1);
    present.assign(n, 1);
    for (std::uint32_t i = 0; i <= n; ++i) {
        next[i] = static_cast<Id>(i == n ? 0 : i + 1);
        prev[i] = static_cast<Id>(i == 0 ? n : i - 1);
    }
}

template <typename Id>
void BasicHeurCover<Id>::IndexList::erase(std::uint32_t i) noexcept {
    present[i] = 0;
    next[prev[i]] = next[i];
    prev[next[i]] = prev[i];
}

template <typename Id>
BasicHeurCover<Id>::BasicHeurCover(const Matrix& m, RandomSource source)
    : matrix(m), random(std::move(source)), nRows(m.rows()), nColumns(m.columns()) {
    rows.init(nRows);
    columns.init(nColumns);
}

template <typename Id>
BasicHeurCover<Id>::BasicHeurCover(Matrix& m, RandomSource source, InPlace)
    : BasicHeurCover(std::as_const(m), std::move(source)) {
    edited = &m;
}

template <typename Id>
bool BasicHeurCover<Id>::ownColumns() {
    if (columnsOwned) return false;
    columnsOwned = true;
    // Compacted once the essentials are taken, so the lists hold only the
    // rows still there, of the columns still there.
    const std::uint32_t n = matrix.columns();
    colEnd.resize(n);
    if (edited != nullptr) {
        colStart = edited->columnStarts().data();
        colRows = edited->editableColumnLists().data();
        for (std::uint32_t c = 0; c < n; ++c) {
            colEnd[c] = columns.present[c] ? colStart[c + 1] : colStart[c];
            compactColumn(c);
        }
        return true;
    }
    // Room is reserved for all, touched only as far as it fills.
    copyStart.resize(std::size_t{n} + 1);
    colCopy.clear();
    colCopy.reserve(matrix.entries());
    for (std::uint32_t c = 0; c < n; ++c) {
        copyStart[c] = static_cast<std::uint32_t>(colCopy.size());
        if (columns.present[c]) {
            for (const Id r : matrix.rowsOf(c)) {
                if (rows.present[r]) colCopy.push_back(r);
            }
        }
        colEnd[c] = static_cast<std::uint32_t>(colCopy.size());
    }
    copyStart[n] = static_cast<std::uint32_t>(colCopy.size());
    colStart = copyStart.data();
    colRows = colCopy.data();
    return true;
}

template <typename Id>
std::vector<std::int32_t> BasicHeurCover<Id>::Solve() {
    Essentials();
    ColDominanceRemoval();
    while (nRows > 0) MCLC_SelectColumn();
    // The owner of the edited matrix reads the lists of the taken columns alone.
    if (edited != nullptr && columnsOwned) {
        for (const std::int32_t c : chosen) restoreColumn(static_cast<std::uint32_t>(c));
    }
    return std::move(chosen);
}

template <typename Id>
bool BasicHeurCover<Id>::Essentials() {
    if (nRows == 0) return false;
    if (nColumns == 0) throw RuntimeException("HeurCover::Essentials: Something's wrong. Some rows are not covered.");
    essential.assign(matrix.columns(), 0);
    if (!matrix.hasRowLists()) {
        markEssentialsByColumns();
    } else {
        for (std::uint32_t r = rows.begin(); r != rows.end(); r = rows.next[r]) {
            std::uint32_t count = 0;
            std::uint32_t only = 0;
            for (const std::uint32_t c : matrix.columnsOf(r)) {
                if (!columns.present[c]) continue;
                only = c;
                if (++count == 2) break;
            }
            if (count == 0) throw RuntimeException("Cover::Essentials:: A row that cannot be coverered found");
            if (count == 1) essential[only] = 1;
        }
    }
    bool any = false;
    for (std::uint32_t c = columns.begin(); c != columns.end();) {
        const std::uint32_t following = columns.next[c];
        if (essential[c]) {
            AddToSolution(c);
            any = true;
        }
        c = following;
    }
    return any;
}

template <typename Id>
void BasicHeurCover<Id>::markEssentialsByColumns() {
    // Per row: 0 while no column covers it, c + 1 while c alone does, many
    // after; those of removed rows are not read.
    constexpr std::uint32_t many = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> only(matrix.rows(), 0);
    for (std::uint32_t c = columns.begin(); c != columns.end(); c = columns.next[c]) {
        for (const Id r : rowsLeft(c)) only[r] = only[r] == 0 ? c + 1 : many;
    }
    for (std::uint32_t r = rows.begin(); r != rows.end(); r = rows.next[r]) {
        if (only[r] == 0) throw RuntimeException("Cover::Essentials:: A row that cannot be coverered found");
        if (only[r] != many) essential[only[r] - 1] = 1;
    }
}

template <typename Id>
void BasicHeurCover<Id>::buildRowLists(std::vector<std::uint32_t> counts) {
    if (matrix.hasRowLists() || !rowStart.empty()) return;
    // By counting over the columns in order, so each row's columns are
    // increasing; the starts serve as the fill pointers and are shifted back.
    const std::uint32_t n = matrix.rows();
    const bool counted = !counts.empty();
    if (counted) {
        // The lists, the largest block, first, so that they take the widest hole.
        rowColumns.resize(std::accumulate(counts.begin(), counts.end(), std::size_t{0}));
        rowStart = std::move(counts);
    } else {
        rowStart.assign(std::size_t{n} + 1, 0);
        for (std::uint32_t c = columns.begin(); c != columns.end(); c = columns.next[c]) {
            for (const Id r : rowsLeft(c)) {
                if (rows.present[r]) ++rowStart[r + 1];
            }
        }
    }
    for (std::uint32_t r = 0; r < n; ++r) rowStart[r + 1] += rowStart[r];
    rowColumns.resize(rowStart[n]);
    for (std::uint32_t c = columns.begin(); c != columns.end(); c = columns.next[c]) {
        for (const Id r : rowsLeft(c)) {
            if (counted || rows.present[r]) rowColumns[rowStart[r]++] = static_cast<Id>(c);
        }
    }
    for (std::uint32_t r = n; r > 0; --r) rowStart[r] = rowStart[r - 1];
    rowStart[0] = 0;
}

template <typename Id>
std::span<const Id> BasicHeurCover<Id>::columnsOf(std::uint32_t row) const noexcept {
    if (matrix.hasRowLists()) return matrix.columnsOf(row);
    return {rowColumns.data() + rowStart[row], rowStart[row + 1] - rowStart[row]};
}

template <typename Id>
bool BasicHeurCover<Id>::ColDominanceRemoval() {
    if (nRows == 0) return false;
    if (nColumns == 0) {
        throw RuntimeException("HeurCover::ColDominanceRemoval: Something's wrong. Some rows are not covered.");
    }
    const bool compacted = ownColumns();
    if (nColumns == 1) {
        const std::uint32_t c = columns.begin();
        compactColumn(c);
        if (colStart[c] != colEnd[c]) {
            AddToSolution(c);
        } else {
            RemoveColumn(c);
        }
        return true;
    }

    // A column goes when another covers its rows and more, or the same rows
    // and comes first (an empty column goes unless all are empty: then the
    // first stays). Only the columns through its row of fewest columns can
    // cover a column, so it is compared with those alone, on the compacted
    // lists: no table is built.
    // Per row, the remaining columns covering it, row r's at covering[r + 1]:
    // the lengths of the row lists of the remaining problem, whose starts
    // they become where the matrix has none. Else not kept, so that their
    // room is free for the contributions the selection steps count next.
    std::vector<std::uint32_t> covering(std::size_t{matrix.rows()} + 1, 0);
    bool anyRows = false;
    for (std::uint32_t c = columns.begin(); c != columns.end(); c = columns.next[c]) {
        if (!compacted) compactColumn(c);
        anyRows = anyRows || colStart[c] != colEnd[c];
        for (std::uint32_t k = colStart[c]; k < colEnd[c]; ++k) ++covering[colRows[k] + 1];
    }
    std::vector<Id> rare(matrix.columns(), 0);
    for (std::uint32_t x = columns.begin(); x != columns.end(); x = columns.next[x]) {
        if (colStart[x] == colEnd[x]) continue;
        rare[x] = *std::min_element(colRows + colStart[x], colRows + colEnd[x],
                                    [&](std::uint32_t p, std::uint32_t q) { return covering[p + 1] < covering[q + 1]; });
    }
    buildRowLists(std::move(covering));
    dominated.assign(matrix.columns(), 0);
    bool keptEmpty = anyRows;
    for (std::uint32_t x = columns.begin(); x != columns.end(); x = columns.next[x]) {
        const Id* first = colRows + colStart[x];
        const Id* last = colRows + colEnd[x];
        if (first == last) {
            dominated[x] = keptEmpty;
            keptEmpty = true;
            continue;
        }
        const std::size_t size = colEnd[x] - colStart[x];
        for (const std::uint32_t y : columnsOf(rare[x])) {
            if (y == x || !columns.present[y]) continue;
            const std::size_t other = colEnd[y] - colStart[y];
            if (other < size || (other == size && y > x)) continue;
            if (std::includes(colRows + colStart[y], colRows + colEnd[y], first, last)) {
                dominated[x] = 1;
                break;
            }
        }
    }

    bool removed = false;
    for (std::uint32_t c = columns.begin(); c != columns.end();) {
        const std::uint32_t following = columns.next[c];
        if (dominated[c]) {
            RemoveColumn(c);
            removed = true;
        }
        c = following;
    }
    return removed;
}

template <typename Id>
void BasicHeurCover<Id>::ComputeContributions() {
    buildRowLists({});
    // The larger first, so that it takes the wider hole.
    rowContrib.assign(matrix.rows(), 0);
    colContrib.assign(matrix.columns(), 0);
    for (std::uint32_t r = rows.begin(); r != rows.end(); r = rows.next[r]) {
        for (const std::uint32_t c : columnsOf(r)) {
            if (columns.present[c]) {
                ++colContrib[c];
                ++rowContrib[r];
            }
        }
    }
    contributionsValid = true;
}

template <typename Id>
void BasicHeurCover<Id>::RecomputeContributions() {
    if (!contributionsValid) ComputeContributions();
}

template <typename Id>
void BasicHeurCover<Id>::MCLC_SelectColumn() {
    if (nRows == 0) return;
    if (nColumns == 0) {
        throw RuntimeException("HeurCover::MCLC_SelectColumn: Something's wrong. Some rows are not covered.");
    }
    RecomputeContributions();
    ownColumns();

    // Most covering.
    candidates.clear();
    std::uint32_t best = 0;
    for (std::uint32_t c = columns.begin(); c != columns.end(); c = columns.next[c]) {
        if (colContrib[c] > best) {
            best = colContrib[c];
            candidates.clear();
            candidates.push_back(c);
        } else if (colContrib[c] == best) {
            candidates.push_back(c);
        }
    }
    if (candidates.empty()) {
        throw RuntimeException("HeurCover::MCLC_SelectColumn:: Something's wrong. No candidate column.");
    }

    // Least covered: a candidate is entered once per least covered row it covers.
    weighted.clear();
    std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
    for (const std::uint32_t c : candidates) {
        const auto weigh = [&](std::uint32_t r) {
            if (rowContrib[r] < least) {
                least = rowContrib[r];
                weighted.clear();
                weighted.push_back(c);
            } else if (rowContrib[r] == least) {
                weighted.push_back(c);
            }
        };
        // Nothing moves up to the first removed row.
        std::uint32_t k = colStart[c];
        const std::uint32_t end = colEnd[c];
        while (k < end && rows.present[colRows[k]]) weigh(colRows[k++]);
        std::uint32_t kept = k;
        for (; k < end; ++k) {
            const Id r = colRows[k];
            if (!rows.present[r]) continue;
            std::swap(colRows[kept++], colRows[k]);
            weigh(r);
        }
        colEnd[c] = kept;
    }
    if (weighted.empty()) {
        throw RuntimeException("HeurCover::MCLC_SelectColumn:: Something's wrong. No candidate column.");
    }

    const auto draw = static_cast<unsigned>(random());
    AddToSolution(weighted[draw % weighted.size()]);
}

template <typename Id>
void BasicHeurCover<Id>::AddToSolution(std::uint32_t column) {
    chosen.push_back(static_cast<std::int32_t>(column));
    for (const std::uint32_t r : rowsLeft(column)) {
        if (rows.present[r]) RemoveRow(r);
    }
    // None of its rows is left, so no count is left to lower; its list keeps
    // the rows it took ahead of those removed before, for restoreColumn.
    if (!columns.present[column]) return;
    columns.erase(column);
    --nColumns;
}

template <typename Id>
void BasicHeurCover<Id>::RemoveRow(std::uint32_t row) {
    if (!rows.present[row]) return;
    rows.erase(row);
    --nRows;
    if (!contributionsValid) return;
    for (const std::uint32_t c : columnsOf(row)) {
        if (columns.present[c]) --colContrib[c];
    }
}

template <typename Id>
void BasicHeurCover<Id>::RemoveColumn(std::uint32_t column) {
    if (!columns.present[column]) return;
    columns.erase(column);
    --nColumns;
    if (!contributionsValid) return;
    for (const std::uint32_t r : rowsLeft(column)) {
        if (rows.present[r]) --rowContrib[r];
    }
}

template <typename Id>
std::span<const Id> BasicHeurCover<Id>::rowsLeft(std::uint32_t column) const noexcept {
    if (!columnsOwned) return matrix.rowsOf(column);
    return {colRows + colStart[column], colEnd[column] - colStart[column]};
}

template <typename Id>
void BasicHeurCover<Id>::restoreColumn(std::uint32_t column) {
    // The compactions only reorder a list: the rows kept stay in order ahead
    // of the removed ones.
    Id* const first = colRows + colStart[column];
    Id* const mid = colRows + colEnd[column];
    Id* const last = colRows + colStart[column + 1];
    if (!std::is_sorted(mid, last)) std::sort(mid, last);
    if (first == mid || mid == last || *(mid - 1) < *mid) return;
    // Merged from the front: the output never passes the removed rows still to be read.
    keptRows.assign(first, mid);
    auto k = keptRows.begin();
    Id* out = first;
    for (Id* r = mid; k != keptRows.end(); ++out) *out = r == last || *k < *r ? *k++ : *r++;
}

template <typename Id>
void BasicHeurCover<Id>::compactColumn(std::uint32_t column) {
    // Nothing moves up to the first removed row.
    std::uint32_t k = colStart[column];
    const std::uint32_t end = colEnd[column];
    while (k < end && rows.present[colRows[k]]) ++k;
    std::uint32_t kept = k;
    for (; k < end; ++k) {
        if (rows.present[colRows[k]]) std::swap(colRows[kept++], colRows[k]);
    }
    colEnd[column] = kept;
}

template class BasicHeurCover<std::uint32_t>;
template class BasicHeurCover<std::uint16_t>;

}  // namespace kaon
