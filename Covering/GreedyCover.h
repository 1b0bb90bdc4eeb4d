// A greedy cover by price per newly covered row, for the cost-aware solvers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Covering/CovMatrix.h"

namespace kaon {

// Completes a partial cover greedily, then drops redundant columns. The scratch
// space is kept between runs so that a search allocates nothing per call.
class GreedyCover {
public:
    // cover: on entry the columns already taken; on return a cover in which
    // no column is redundant. open[i] != 0 for the rows still to cover (rows
    // already covered by the entry columns may be marked open too). usable[j]
    // != 0 for the columns the greedy may add. A candidate with price p that
    // covers k open rows scores p / k when p > 0 and p * k otherwise, lowest
    // first: a score never falls as k falls, so stale heap entries can only be
    // too good and are rescored when they surface. With rowPrice (one per
    // row, never negative) a column's price rises by rowPrice[i] as each of
    // its open rows i gets covered, so that a Lagrangean reduced cost counts
    // only the rows still to cover; the score still never falls. Returns the
    // cover's cost, or -1 when an open row has no usable column.
    std::int64_t Run(const CovMatrix& matrix, std::span<const std::uint8_t> open, std::span<const std::uint8_t> usable,
                     std::span<const double> price, std::vector<std::int32_t>& cover,
                     std::span<const double> rowPrice = {});

private:
    std::int64_t Finish(const CovMatrix& matrix, std::span<const std::uint8_t> open, std::vector<std::int32_t>& cover);

    struct Entry {
        double score;
        std::int32_t column;
        std::int32_t newRows;
        bool operator<(const Entry& other) const noexcept {
            return score != other.score ? score > other.score : column > other.column;
        }
    };
    std::vector<Entry> heap;
    std::vector<std::int32_t> covered;   // columns of the cover meeting each row
    std::vector<std::int32_t> newCount;  // uncovered rows each column would cover
    std::vector<std::uint8_t> inCover;
    std::vector<double> current;  // price with rowPrice of the covered rows added
};

// Cost per newly covered row, then redundant columns dropped, costliest first.
std::vector<std::int32_t> WeightedGreedyCover(const CovMatrix& matrix);

}  // namespace kaon
