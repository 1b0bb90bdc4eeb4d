// Exact, cost-aware unate covering by branch and bound with a Lagrangean
// bound (covering method 3).
//
// Every node first simplifies its remaining matrix (essential columns, and
// in the full reduction row and column dominance), then bounds it with
// LagState, which also brings a cover from its primal heuristic and the column
// to branch on. A node whose bound cannot beat the best cover known is cut;
// otherwise the search takes the column (include branch, in place) and then
// forbids it (exclude branch, on a copy). The open nodes wait in frames, one
// per depth, and not on the call stack, whose depth the columns would set.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Covering/CovMatrix.h"
#include "Covering/Lagrangean.h"
#include "Covering/SearchProgress.h"
#include "Covering/SubsetTable.h"

namespace kaon {

// A row or a column of a search node.
struct LineNode {
    std::int32_t index = 0;  // CovMatrix number
    std::int32_t cost = 0;   // columns only
    std::int32_t count = 0;  // rows or columns still meeting it, as of the last recount
};

// What every node of one search shares: the column-major copy of the
// entries and the scratch space of the reductions.
struct ReductionShared {
    std::uint32_t rowCount = 0;
    std::vector<std::uint8_t> byColumn;  // column c covers row r at [c * rowCount + r]
    std::vector<std::uint8_t> rowGone, colGone;
    std::vector<std::int32_t> lines;
    SubsetTable lineSets;  // the rows or columns of a dominance pass
    std::vector<std::uint8_t> lineDead;
    std::vector<std::uint32_t> essentials;
    // Column dominance stops at this process CPU time (0: never), leaving
    // the node part reduced, and sets stopped.
    double deadline = 0;
    bool stopped = false;

    const std::uint8_t* Column(std::int32_t c) const noexcept {
        return byColumn.data() + static_cast<std::size_t>(c) * rowCount;
    }
};

// The remaining problem of one node. Lists keep their relative order; a
// removal never reorders, only Sort does. Counts are exact right after a
// recount only.
class ReducedMatrix {
public:
    ReducedMatrix() = default;
    // The whole problem: rows 0..R-1, columns K-1 down to 0.
    ReducedMatrix(const CovMatrix& matrix, ReductionShared& shared);

    std::vector<LineNode> rows, columns;
    std::int64_t fixedCost = 0;  // columns fixed on the path from the root

    // Counts both ways; columns that cover no row are removed.
    void Recount();
    // Columns by increasing cost, then decreasing count; rows by increasing count.
    void Sort();
    // Removes the rows the column covers, then the column.
    void TakeColumn(std::int32_t column);
    void RemoveColumn(std::int32_t column);
    // Each returns whether it removed anything; columns it fixes go to taken.
    bool RowDominance(std::vector<LineNode>& taken);
    bool ColumnDominance();
    bool EssentialReduction(std::vector<LineNode>& taken);

private:
    void RemoveRowsOf(std::int32_t column);  // marks them in shared->rowGone
    void Compact();
    ReductionShared* shared = nullptr;
};

class LagBaBCover {
public:
    // reductionMode: 2 full reduction at every node, 1 full at the root and
    // essentials elsewhere, anything else essentials everywhere. The default
    // 1: on minimiser matrices row dominance at the root shrinks the search
    // by orders of magnitude (prom1 0.3 s against over 120 s with
    // essentials only), while dominance at every node costs more than it
    // saves (about 1.5 times the time of 1 on OR-Library and minimiser problems).
    explicit LagBaBCover(const CovMatrix& matrix, int reductionMode = 1);

    // The chosen columns in the order they were fixed. Raises
    // RuntimeException when a row has no column to cover it or a cost is negative.
    std::vector<std::int32_t> Solve();
    // Processor seconds after which the search cuts every node below the
    // root: it unwinds with the best cover found, maybe not a minimal one.
    // 0 (the default): no limit.
    void setTimeLimit(double seconds) { timeLimit = seconds; }
    // Shows the search's progress there (nullptr, the default: nowhere).
    void setProgress(SearchProgress* to) { progress = to; }
    // Whether the time limit cut the search.
    bool stopped() const noexcept { return timeUp; }

    struct Stats {
        std::uint64_t nodes = 0;      // nodes entered
        std::uint64_t lagRuns = 0;    // nodes bounded by LagState
        std::uint64_t lagSteps = 0;   // subgradient steps over all runs
        std::size_t maxDepth = 0;
    };
    const Stats& SearchStats() const noexcept { return stats; }

private:
    struct SolutionList {
        std::int64_t cost = 0;
        std::int32_t head = -1, tail = -1;  // into solutionNodes
    };
    struct SolutionNode {
        LineNode column;
        std::int32_t next = -1;
    };
    // A node of the search tree, numbered in visiting order: unique at any
    // depth (2k+1, 2k+2 in double precision collide beyond about 53 levels,
    // and minimiser searches reach 280).
    using NodeNumber = std::uint64_t;

    // An open node of the search: where its columns go, and its two branches.
    struct Frame {
        SolutionList* list = nullptr;
        NodeNumber number = 0;
        std::int32_t column = 0;  // the branching column
        bool excludeRan = false;  // the branch without the column has been entered
        std::int64_t bound = 0;   // the node's lower bound, fixed costs included
        SolutionList include, exclude;
    };
    enum class Entered { Found, Cut, Branched };

    bool OutOfTime();
    void ShowProgress(std::size_t depth);
    Entered Enter(ReducedMatrix& matrixNode, SolutionList& list, NodeNumber node, std::size_t depth);
    Entered Search(ReducedMatrix& top, SolutionList& list);
    // Appends the reduction's columns to list and the node's fixed cost.
    void ReduceNode(ReducedMatrix& matrixNode, SolutionList& list, std::size_t depth);
    bool FullReduction(ReducedMatrix& matrixNode);
    void add_to_solution_masked(SolutionList& list, const ReducedMatrix& matrixNode,
                                const std::vector<std::uint8_t>& mask, std::int32_t n);
    void Append(SolutionList& list, const LineNode& column);
    void AppendList(SolutionList& list, SolutionList& tail);
    void Free(SolutionList& list);
    ReducedMatrix& CopyAt(std::size_t depth, const ReducedMatrix& source);

    const CovMatrix& matrix;
    int reductionMode;
    std::int64_t upperBound = 0;
    std::int64_t infinity = 0;
    ReductionShared shared;
    ReducedMatrix root;
    SolutionList solution;
    bool recordOpen = false;
    NodeNumber recordNode = 0;
    NodeNumber lastNode = 0;
    double timeLimit = 0;
    float startTime = 0;
    bool timeUp = false;
    SearchProgress* progress = nullptr;

    static constexpr int iterationLimit = 10000;
    static constexpr int stallLimit = 5;
    static constexpr float stepFactor = 2.0f;
    static constexpr float lambdaMin = 0.01f;

    LagState lag;
    std::vector<SolutionNode> solutionNodes;
    std::int32_t freeNodes = -1;
    std::vector<std::unique_ptr<ReducedMatrix>> excludeCopies;  // one per depth
    std::deque<Frame> frames;  // one per open node; children hold pointers into it
    ReducedMatrix recordMatrix;            // the recording node's matrix
    std::vector<std::uint8_t> recordMask;  // its heuristic cover, by CovMatrix column
    std::vector<std::uint8_t> coverMask;
    std::vector<std::int32_t> viewRows, viewColumns;
    std::vector<std::int32_t> columnPosition;  // CovMatrix column -> list position, -1 if absent
    std::vector<LineNode> taken;
    Stats stats;
};

}  // namespace kaon
