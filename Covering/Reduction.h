// The reductions of a covering node that the solvers share.
//
// Row dominance: a row goes when another row's columns are all among its
// own (covering that row covers it); of rows with the same columns the
// first in the solver's list order stays. Essential columns: the only
// column of a row that stays, taken in the rows' list order.
//
// Column dominance: a column goes when another column covers every row it
// covers at no greater cost; of columns covering the same rows at the same
// cost the first in the solver's list order stays. Without costs (LCMC,
// where every column counts as one) a column goes when another covers its
// rows and more, and of equal columns the first stays. The outcome is the
// same whatever order the pairs are compared in: a column is dropped
// exactly when some column is preferred to it, and a column that no column
// is preferred to is never dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "Covering/SubsetTable.h"

namespace kaon {

// Marks (dead, one entry per set) the dominated columns of a node. The
// columns are the sets of table in list order, over the node's rows;
// cost(slot) gives a column's cost. stop() is asked before every 256th
// column: when it says so the marks are partial and the result is false.
template <typename Cost, typename Stop>
bool MarkDominatedColumns(SubsetTable& table, std::vector<std::uint8_t>& dead, Cost cost, Stop stop) {
    return table.markDominatedBy(
        dead,
        [&](std::uint32_t a, std::uint32_t b, bool equal) {
            const auto costA = cost(a);
            const auto costB = cost(b);
            return costA < costB || (costA == costB && (!equal || a < b));
        },
        stop);
}

// The same for columns that all cost the same.
inline void MarkDominatedColumns(SubsetTable& table, std::vector<std::uint8_t>& dead) {
    MarkDominatedColumns(table, dead, [](std::uint32_t) { return 0; }, [] { return false; });
}

// Marks the dominated rows of a node: the rows are the sets of table in
// list order, over the node's columns, none of them empty.
inline void MarkDominatedRows(SubsetTable& table, std::vector<std::uint8_t>& dead) {
    table.markDominatedBy<true>(
        dead, [](std::uint32_t a, std::uint32_t b, bool equal) { return !equal || a < b; }, [] { return false; });
}

// The essential columns (elements of table) of the rows that MarkDominatedRows
// kept, in list order.
void EssentialColumns(const SubsetTable& table, const std::vector<std::uint8_t>& dead,
                      std::vector<std::uint32_t>& essentials);

}  // namespace kaon
