// The LCMC covering heuristic: essential columns, one pass of column
// dominance, then greedy steps that take a most covering column, preferring
// those that cover a least covered row, and draw among the remaining ties.
// Every column counts as cost 1; the matrix costs are not read.
//
// The contributions (remaining rows per column, remaining covering columns
// per row) are counted once at the first selection step and then kept
// current by every removal, which gives the same counts as recounting at
// every step. The remaining rows and columns are linked lists over index
// arrays; the row lists are the matrix's own, or, on a matrix without them,
// built for the rows and columns the essentials leave (often half the
// entries). The column lists shed removed rows: a copy of them, or the
// matrix's own lists when the solver may edit them (the owner of a matrix of
// many entries saves the copy that way), whose entries are only reordered;
// those of the taken columns are sorted back at the end.
// It runs on either id width of the matrix with the same steps and draws;
// the narrow one takes fewer than 65536 rows and columns, as its links and
// counts are 16 bits wide too.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Covering/CovMatrix.h"
#include "Covering/Solvers.h"

namespace kaon {

template <typename Id>
class BasicHeurCover {
public:
    using Matrix = BasicCovMatrix<Id>;
    // Reads the matrix only.
    BasicHeurCover(const Matrix& matrix, RandomSource random);
    // Edits the matrix's column lists in place: Solve leaves those of the
    // columns it takes as they were, the others reordered. The matrix may
    // lack the row lists.
    struct InPlace {};
    BasicHeurCover(Matrix& matrix, RandomSource random, InPlace);
    BasicHeurCover(const BasicHeurCover&) = delete;
    BasicHeurCover& operator=(const BasicHeurCover&) = delete;

    // The chosen columns, in the order they were taken.
    std::vector<std::int32_t> Solve();

    bool Essentials();
    bool ColDominanceRemoval();
    void MCLC_SelectColumn();

    void ComputeContributions();
    void RecomputeContributions();

    void AddToSolution(std::uint32_t column);
    void RemoveRow(std::uint32_t row);
    void RemoveColumn(std::uint32_t column);

    const std::vector<std::int32_t>& solution() const noexcept { return chosen; }
    std::uint32_t remainingRows() const noexcept { return nRows; }
    std::uint32_t remainingColumns() const noexcept { return nColumns; }

private:
    // A list of the numbers 0..n-1 in increasing order that only shrinks;
    // the sentinel n links both ends.
    struct IndexList {
        std::vector<Id> next, prev;
        std::vector<std::uint8_t> present;
        void init(std::uint32_t n);
        std::uint32_t end() const noexcept { return static_cast<std::uint32_t>(present.size()); }
        std::uint32_t begin() const noexcept { return next[end()]; }
        void erase(std::uint32_t i) noexcept;
    };

    // Drops the removed rows from a column list.
    void compactColumn(std::uint32_t column);
    // Sorts back an edited column list.
    void restoreColumn(std::uint32_t column);
    // Takes the copy of the column lists that the steps compact; true when
    // it did so now (every list compact).
    bool ownColumns();
    // A column's rows, removed ones among them: the copy once taken, else the matrix's.
    std::span<const Id> rowsLeft(std::uint32_t column) const noexcept;
    // Essentials on a matrix without row lists: counted over the column lists.
    void markEssentialsByColumns();
    // The row lists of the remaining problem, on a matrix without them;
    // once. counts: row r's length at counts[r + 1], the column lists then
    // compact, or none to count them.
    void buildRowLists(std::vector<std::uint32_t> counts);
    // The columns covering a row, removed ones among them.
    std::span<const Id> columnsOf(std::uint32_t row) const noexcept;

    const Matrix& matrix;
    Matrix* edited = nullptr;  // the matrix whose column lists are compacted in place
    RandomSource random;
    std::vector<std::int32_t> chosen;

    std::uint32_t nRows;
    std::uint32_t nColumns;
    IndexList rows;
    IndexList columns;

    // The column lists (the rows of each column, increasing) compacted once
    // after the essentials: in colCopy, or in the edited matrix, whose starts
    // serve unchanged. A column list drops removed rows as it is walked, so
    // colEnd[c] is its current end.
    bool columnsOwned = false;
    std::vector<std::uint32_t> copyStart, colEnd;
    std::vector<Id> colCopy;
    const std::uint32_t* colStart = nullptr;
    Id* colRows = nullptr;

    // The row lists built here: the columns of row r at rowColumns[rowStart[r] .. rowStart[r + 1]).
    std::vector<std::uint32_t> rowStart;
    std::vector<Id> rowColumns;

    std::vector<Id> colContrib;
    std::vector<Id> rowContrib;
    bool contributionsValid = false;

    // Scratch of the steps, kept across calls.
    std::vector<std::uint8_t> essential;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> weighted;
    std::vector<std::uint8_t> dominated;
    std::vector<Id> keptRows;  // scratch of restoreColumn
};

using HeurCover = BasicHeurCover<std::uint32_t>;
using NarrowHeurCover = BasicHeurCover<std::uint16_t>;

}  // namespace kaon
