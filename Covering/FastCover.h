// Exact, cost-aware unate covering built for speed (covering method 4).
//
// Depth-first branch and bound on one set of incremental structures: a
// column is free, taken or forbidden, and every change is undone from a
// trail, so a node allocates nothing. At every node the Lagrangean bound
// (row multipliers, subgradient steps warm-started from the parent) is
// raised until it cuts the node or stalls; its reduced costs then fix
// columns (a column whose inclusion, or exclusion, lifts the bound past the
// best cover cannot be in a better cover that way), rows left with one free
// column take it, and a greedy cover priced by the reduced costs improves
// the best cover. The root also drops dominated rows and columns. The
// branch is on a fractional column of the averaged Lagrangean choices (the
// one nearest 0.75), taking it first.
//
// Where the root's bound stays far below the best cover (random unicost-like
// problems), the search cannot close the gap and the best cover is what it
// delivers: the root then climbs again with a greedy cover at every step,
// pricing a column by the multipliers of the rows it would newly cover, and
// refines the best cover by fixing its most promising columns and searching
// the rest, fixing fewer columns after a success and more after a failure.
//
// Once the root's reductions are done, the open rows fall into blocks (two
// rows sharing a free column are in one block), and each block is solved as
// a problem of its own: one search over all of them would branch on their product, and its
// bound would lose the rounding up of each block's (the terms-then-literals
// tables of the exact minimisation fall apart into a dozen blocks of a few
// rows each).
//
// Small problems (at most 64 rows and 64 columns that meet them, at the start
// or once the root's reductions are done) skip all of that: a search on bit
// masks with essential columns, column dominance and a dual-ascent bound
// whose residual costs fix columns solves them with no set-up, and hands its
// best cover over to the full search only when it runs past a few thousand
// nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Covering/CovMatrix.h"
#include "Covering/GreedyCover.h"
#include "Covering/SearchProgress.h"
#include "Covering/Solvers.h"

namespace kaon {

class MaskSearch;

class FastCover {
public:
    // Raises RuntimeException when a row has no column or a cost is negative.
    // The matrix must outlive the solver.
    explicit FastCover(const CovMatrix& matrix);

    // The best cover found (columns in increasing order), its cost and the
    // bound reached; proven when the search ended before the limit.
    SolveOutcome Solve(const SolveLimits& limits);
    // A lower bound from the root's subgradient steps alone; upper: the cost
    // of a known cover (the steps aim at it).
    std::int64_t RootBound(std::int64_t upper);

    // Writes the progress line to this one instead of standard error.
    void setProgress(SearchProgress* to) { progress = to; }

    struct Stats {
        std::uint64_t nodes = 0;
        std::uint64_t steps = 0;  // subgradient steps
        std::uint64_t refinements = 0;  // searches with part of the best cover fixed
    };
    const Stats& SearchStats() const noexcept { return stats; }

private:
    enum : std::uint8_t { kFree = 0, kTaken = 1, kForbidden = 2 };
    enum class Outcome { kCut, kLeaf, kBranch };

    // The structures of the full search, built on first use.
    void Prepare();
    // The mask search on the given open rows and usable columns (at most 64
    // each); adds its columns to cover. False when it gave up.
    bool SolveSmall(std::span<const std::int32_t> rows, std::span<const std::int32_t> columns,
                    std::vector<std::int32_t>& cover);
    // A table of at most 64 rows and at most 64 columns that meet a row, or
    // of at most 128 columns and more rows: the mask search, in the latter
    // case after reductions on each row's set of columns; false when more are
    // left or the search gave up.
    bool SolveNarrow(std::vector<std::int32_t>& cover);
    // SolveNarrow's table of at most 64 rows and more than 64 columns.
    bool SolveFewRows(std::vector<std::int32_t>& cover);
    // Runs the search on its first rows and the given columns, numbered
    // from 0; on giving up, offers its best cover to the full search.
    bool FinishSmall(MaskSearch& search, std::size_t rows, std::span<const std::int32_t> columns,
                     std::vector<std::int32_t>& cover);
    // After the root's reductions: where the open rows fall into blocks that
    // share no free column, solves each block as a problem of its own and
    // fills result; false for a single block.
    bool SolveBlocks(SolveOutcome& result);
    // The progress line from this solver's nodes, best cover's cost (< 0: none yet)
    // and bound; a block's solver has the whole problem's solver add the
    // other blocks.
    void ShowProgress(std::uint64_t nodes, std::int64_t cover, std::int64_t bound);
    // The line from the current block's figures, with the blocks solved and
    // still to solve added; those still to solve count their greedy covers.
    void ShowBlockProgress(std::uint64_t nodes, std::int64_t cover, std::int64_t bound);
    std::int64_t BlockGreedyCost(std::size_t b);
    void ReduceRoot();
    bool RowDominance();
    bool ColumnDominance();
    void Take(std::int32_t j);
    void Forbid(std::int32_t j);
    void Undo(std::size_t mark);
    bool Propagate();  // essentials; false when a row has no free column left
    void BuildActive();
    double LagrangeanValue(std::vector<double>& reduced) const;
    // Subgradient steps on u, a greedy cover every heuristicEvery steps (0:
    // none); false when the node is cut.
    bool Ascend(int maxSteps, double lambda, int stallSteps, int heuristicEvery);
    int FixByReducedCost();
    void Heuristic(const std::vector<double>& reduced);
    // At the root: climbs again with a greedy cover at every step, then fixes
    // the best cover's most promising columns and searches the rest for a
    // cheaper cover, fixing fewer after every success; true when the best
    // cover improved or the root is cut.
    bool Refine();
    void Offer(std::int64_t cost, const std::vector<std::int32_t>& cover);
    Outcome Evaluate(bool root);
    std::int32_t BranchColumn() const;
    bool Cuts(double bound) const;
    bool OutOfTime();
    // The least bound of the open nodes, the root's bound and the best cover's cost.
    std::int64_t OpenBound() const;
    // Clears the line of a progress object this solver made itself.
    void EndProgress();

    const CovMatrix& matrix;  // read only; its lists are the row and column index
    std::int32_t m = 0, n = 0;
    bool prepared = false;
    std::size_t maskColumns = 0;  // the columns of a mask search on the whole table; 0: none ran
    std::vector<std::uint8_t> state;       // per column
    std::vector<std::int32_t> rowCover;    // taken columns meeting the row; dropped rows hold 1 for good
    std::vector<std::int32_t> rowFree;     // free columns meeting the row
    std::vector<std::uint8_t> rowLive;     // not dropped by dominance
    std::vector<std::int32_t> trail;       // j for a take, ~j for a forbid
    std::vector<std::int32_t> pending;     // rows to check for essentials
    std::int64_t fixedCost = 0;

    // The node's free columns that meet an uncovered row, with those rows.
    std::vector<std::int32_t> activeCols, activeStart, activeRows, openRows;
    std::vector<double> u, bestU, reduced, xAverage;
    std::vector<double> subgradient;
    double nodeBound = 0;

    std::int64_t upper = 0;  // cost of the best cover; a node must beat it
    std::int64_t rootBound = 0;  // the root's bound, rounded up, once it is known
    std::vector<std::int32_t> best;
    bool haveBest = false;
    bool wideGap = false;  // the greedy prices count only the rows still open

    GreedyCover greedy;
    std::vector<std::int32_t> scratchCover;
    std::vector<std::uint8_t> scratchOpen, scratchUsable;
    std::vector<double> scratchPrice;
    std::vector<std::uint8_t> mark;
    std::vector<double> firstU, keptU, keptAverage;
    std::vector<std::int32_t> keptCover, rowHits;
    std::vector<std::pair<double, std::int32_t>> ranked;

    struct Frame {
        std::int32_t column;
        bool second;          // the exclusion branch is under way
        std::size_t trailMark;
        std::int64_t bound;   // the node's bound, rounded up
    };
    std::vector<Frame> stack;
    std::vector<std::vector<float>> savedU;  // the branching node's multipliers, per depth

    double limitSeconds = 0;
    double startSeconds = 0;
    SearchProgress* progress = nullptr;  // during Solve: given, own, or the whole problem's
    std::unique_ptr<SearchProgress> ownProgress;
    FastCover* whole = nullptr;  // for a block's solver, the whole problem's solver

    // During SolveBlocks: the blocks as problems of their own, the one being
    // solved, the cost and bound of the cover so far (taken columns and the
    // blocks before it), and each block's greedy cost (< 0: not yet priced).
    std::vector<CovMatrix> blockParts;
    std::size_t blockAt = 0;
    std::int64_t blockCost = 0, blockBound = 0;
    std::vector<std::int64_t> blockGreedy;
    bool stopped = false;
    Stats stats;
};

}  // namespace kaon
