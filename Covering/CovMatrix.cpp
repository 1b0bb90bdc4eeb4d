/*
 * Builds the two-way sparse index of a covering problem. CovMatrixBuilder sorts its packed entries
 * into column lists and hands them to the matrix, whose constructor keeps them by move and derives
 * the row lists from them, so both directions hold the same entries. Because columns are walked in
 * order, row lists come out increasing, which the membership search depends on. Allocation
 * failures surface as one RuntimeException.
 */
#include "Covering/CovMatrix.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

[[noreturn]] void outOfMemory() { throw RuntimeException("CovMatrix: Not enough memory"); }

}  // namespace

template <typename Id>
BasicCovMatrix<Id>::BasicCovMatrix(std::uint32_t rows, std::uint32_t columns) : nRows(rows), nColumns(columns) {
    try {
        costs.assign(columns, 1);
        rowStart.assign(std::size_t{rows} + 1, 0);
        columnStart.assign(std::size_t{columns} + 1, 0);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
}

// Members initialise in declaration order, so nColumns reads the size of columnStart_ before
// columnStart takes it over. rowStart stays empty, which is how hasRowLists tells this form apart.
template <typename Id>
BasicCovMatrix<Id>::BasicCovMatrix(std::uint32_t rows, std::vector<std::uint32_t> columnStart_, std::vector<Id> rowIds,
                                   ColumnListsOnly)
    : nRows(rows),
      nColumns(static_cast<std::uint32_t>(columnStart_.size() - 1)),
      columnStart(std::move(columnStart_)),
      rowIdsOfColumns(std::move(rowIds)) {
    assert(!columnStart.empty() && columnStart.back() == rowIdsOfColumns.size());
    try {
        costs.assign(nColumns, 1);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
}

template <typename Id>
BasicCovMatrix<Id>::BasicCovMatrix(std::uint32_t rows, std::vector<std::uint32_t> columnStart_, std::vector<Id> rowIds)
    : BasicCovMatrix(rows, std::move(columnStart_), std::move(rowIds), ColumnListsOnly{}) {
    try {
        // The row lists by counting: walking the columns in order appends to
        // every row its columns in increasing order. The starts serve as the
        // fill pointers, each ending at the next row's start, and are
        // shifted back after.
        rowStart.assign(std::size_t{rows} + 1, 0);
        // Counts go one slot up so that the running sum gives starts. With 3 rows and columns
        // {0,2} and {2}, the counts 0,1,0,2 sum to 0,1,1,3; filling leaves 1,1,3,3, and the shift
        // restores 0,1,1,3.
        for (const Id r : rowIdsOfColumns) ++rowStart[r + 1];
        for (std::uint32_t r = 0; r < rows; ++r) rowStart[r + 1] += rowStart[r];
        columnIdsOfRows.resize(rowIdsOfColumns.size());
        for (std::uint32_t c = 0; c < nColumns; ++c)
            for (const Id r : rowsOf(c)) columnIdsOfRows[rowStart[r]++] = static_cast<Id>(c);
        // Runs downwards so that each start is read before it is overwritten.
        for (std::uint32_t r = rows; r > 0; --r) rowStart[r] = rowStart[r - 1];
        rowStart[0] = 0;
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
}

template <typename Id>
bool BasicCovMatrix<Id>::covers(std::uint32_t r, std::uint32_t c) const noexcept {
    if constexpr (sizeof(Id) < sizeof(std::uint32_t)) {
        // Without this test a wide column number would wrap in the cast: 65536 would be looked up
        // as column 0.
        if (c > std::numeric_limits<Id>::max()) return false;
    }
    const std::span<const Id> line = columnsOf(r);
    return std::binary_search(line.begin(), line.end(), static_cast<Id>(c));
}

template class BasicCovMatrix<std::uint32_t>;
template class BasicCovMatrix<std::uint16_t>;

CovMatrix CovMatrixBuilder::build() {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> ids;
    try {
        // With the column in the high half, key order is column first, then row, and repeated
        // entries become neighbours for unique.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        // The starts are 32 bits wide, so the entry count must fit in them.
        if (keys.size() > std::numeric_limits<std::uint32_t>::max()) outOfMemory();
        start.assign(std::size_t{nColumns} + 1, 0);
        ids.reserve(keys.size());
        for (const std::uint64_t key : keys) {
            const auto c = static_cast<std::uint32_t>(key >> 32);
            const auto r = static_cast<std::uint32_t>(key);
            assert(r < nRows && c < nColumns);
            ++start[c + 1];
            ids.push_back(r);
        }
        for (std::uint32_t c = 0; c < nColumns; ++c) start[c + 1] += start[c];
        // Frees the keys before the matrix allocates its row lists. The builder is left without
        // entries, so a second build gives an empty matrix of the same size.
        std::vector<std::uint64_t>().swap(keys);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
    return CovMatrix(nRows, std::move(start), std::move(ids));
}

}  // namespace kaon
