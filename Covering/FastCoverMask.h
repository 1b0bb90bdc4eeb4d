// The mask search of covering method 4, for tables of at most 64 rows and
// 64 columns: each row a word of its columns and each column a word of its
// rows, so that reductions and bounds are a few word operations; and the
// reductions that bring a table of at most 128 columns and any rows down to
// that size.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "Covering/CovMatrix.h"

namespace kaon {

class MaskSearch {
public:
    // Row i holds column j in bit j of rowCols[i] and bit i of colRows[j].
    std::array<std::uint64_t, 64> rowCols{}, colRows{};
    std::array<std::int64_t, 64> cost{};

    // The cheapest set of allowed columns covering the open rows; false when
    // the search gave up or no such set exists. best then holds the cheapest
    // cover found, if any (found).
    bool Run(std::uint64_t open, std::uint64_t allowed) {
        Search(open, allowed, 0, 0);
        return !gaveUp && found;
    }
    std::uint64_t best = 0;
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    bool found = false;
    std::uint64_t nodes = 0;

private:
    static int First(std::uint64_t set) { return std::countr_zero(set); }
    static std::uint64_t Bit(int k) { return std::uint64_t{1} << k; }

    // Takes the columns of rows left with one allowed column, and drops the
    // allowed columns that miss every open row or that another allowed
    // column covers at no more cost, until neither changes anything; false
    // when a row has no column left.
    bool Reduce(std::uint64_t& open, std::uint64_t& allowed, std::uint64_t& taken, std::int64_t& spent);
    // A lower bound on the cost of covering the open rows: rows in order of
    // fewest columns each raise their price to the least residual cost of
    // their columns (a feasible solution of the dual of the LP relaxation);
    // residual holds what is left of each column's cost.
    std::int64_t DualBound(std::uint64_t open, std::uint64_t allowed);
    void Search(std::uint64_t open, std::uint64_t allowed, std::uint64_t taken, std::int64_t spent);

    std::array<std::int64_t, 64> residual{};
    bool gaveUp = false;
};

// What the narrow reductions leave to the mask search.
struct NarrowTable {
    std::vector<std::int32_t> taken;    // essential columns
    std::vector<std::int32_t> columns;  // the search's columns, by their numbers in the table
    std::size_t rows = 0;               // the search's rows
};

// On a table of at most 128 columns: takes essential columns and drops
// covered and dominated rows and dominated columns on each row's set of
// columns until at most 64 rows and 64 columns are left, and loads them into
// search; false when more are left once nothing changes, or when the rows
// that no other row's columns fill are too many to compare pairwise.
bool ReduceNarrow(const CovMatrix& matrix, MaskSearch& search, NarrowTable& left);

}  // namespace kaon
