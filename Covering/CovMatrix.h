// A unate covering problem: rows to cover, columns with costs, and the
// entries where a column covers a row.
//
// The entries are stored sparse, twice: the columns of every row and the
// rows of every column, each list in increasing order (compressed: one start
// array and one id array per direction). These lists are the index every
// solver reads; a solver that changes its problem as it goes builds its own
// structures from them (the default heuristic, given the column lists alone,
// builds the row lists of the part it keeps). Nothing is stored per
// (row, column) pair, so a minimiser table of thousands of rows and pool
// terms, each term covering a few rows, stays a few bytes per entry.
//
// The ids are 32 bits wide, or 16 (NarrowCovMatrix) for a problem whose
// rows and columns both fit: half the bytes per entry.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kaon {

template <typename Id>
class BasicCovMatrix {
public:
    // No entries; all costs 1.
    BasicCovMatrix() : BasicCovMatrix(0, 0) {}
    BasicCovMatrix(std::uint32_t rows, std::uint32_t columns);
    // The entries given as the rows of each column: those of column c at
    // rowIds[columnStart[c] .. columnStart[c + 1]), increasing and below
    // rows. All costs 1. Raises "CovMatrix: Not enough memory" when the row
    // lists cannot be allocated.
    BasicCovMatrix(std::uint32_t rows, std::vector<std::uint32_t> columnStart, std::vector<Id> rowIds);
    // The same without the row lists, for a solver that builds those of the
    // part of the problem it keeps (the default heuristic, after its
    // essentials): columnsOf and covers are not to be called on it.
    struct ColumnListsOnly {};
    BasicCovMatrix(std::uint32_t rows, std::vector<std::uint32_t> columnStart, std::vector<Id> rowIds, ColumnListsOnly);
    bool hasRowLists() const noexcept { return !rowStart.empty(); }

    std::uint32_t rows() const noexcept { return nRows; }
    std::uint32_t columns() const noexcept { return nColumns; }
    std::size_t entries() const noexcept { return rowIdsOfColumns.size(); }

    // The columns covering row r, increasing.
    std::span<const Id> columnsOf(std::uint32_t r) const noexcept {
        return {columnIdsOfRows.data() + rowStart[r], rowStart[r + 1] - rowStart[r]};
    }
    // The rows column c covers, increasing.
    std::span<const Id> rowsOf(std::uint32_t c) const noexcept {
        return {rowIdsOfColumns.data() + columnStart[c], columnStart[c + 1] - columnStart[c]};
    }
    // Whether column c covers row r (a search in the row's list).
    bool covers(std::uint32_t r, std::uint32_t c) const noexcept;

    // For a solver that sheds entries from the column lists as it goes, in
    // place of a copy: column c's rows are at columnStarts()[c] ..
    // columnStarts()[c + 1] of editableColumnLists(). The solver says in
    // what order it leaves them.
    std::span<const std::uint32_t> columnStarts() const noexcept { return columnStart; }
    std::span<Id> editableColumnLists() noexcept { return rowIdsOfColumns; }

    std::vector<std::int32_t> costs;  // one per column

private:
    std::uint32_t nRows;
    std::uint32_t nColumns;
    std::vector<std::uint32_t> rowStart;     // rows + 1 starts, none without the row lists
    std::vector<Id> columnIdsOfRows;
    std::vector<std::uint32_t> columnStart;  // columns + 1 starts
    std::vector<Id> rowIdsOfColumns;
};

using CovMatrix = BasicCovMatrix<std::uint32_t>;
using NarrowCovMatrix = BasicCovMatrix<std::uint16_t>;

// Collects entries in any order (a repeated entry counts once) for problems
// written entry by entry: files, tests, small tables.
class CovMatrixBuilder {
public:
    CovMatrixBuilder(std::uint32_t rows, std::uint32_t columns) : nRows(rows), nColumns(columns) {}

    void set(std::uint32_t r, std::uint32_t c) { keys.push_back(std::uint64_t{c} << 32 | r); }
    // All costs 1. Raises "CovMatrix: Not enough memory" like the matrix.
    CovMatrix build();

private:
    std::uint32_t nRows;
    std::uint32_t nColumns;
    std::vector<std::uint64_t> keys;  // column in the high half, row in the low one
};

}  // namespace kaon
