// Lagrangean bound and primal heuristic for one node of the branch and bound.
//
// Two relaxations are driven by subgradient steps at once: the covering
// constraints relaxed with row multipliers u (a lower bound L(u) and a 0-1
// column choice x) and the dual constraints relaxed with column multipliers v
// (an upper estimate P(v) of the LP optimum). Each bound sets the step length
// of the other. After every step x is repaired into a cover and the cheapest
// cover is kept.
//
// All reals are single precision: each arithmetic step is evaluated in double
// and rounded once when stored, and every sum runs in a fixed order, so the
// column choices do not depend on the compiler's evaluation order.
//
// A step is incremental: only the columns of rows whose u moved get a new
// reduced cost, only the rows of columns whose v moved get a new slack, and
// the subgradients s and g are corrected by the sign changes alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Covering/CovMatrix.h"

namespace kaon {

// The problem of one search node: rows and columns by CovMatrix number, in
// the node's order (columns cheapest first). Every list of the procedure
// follows this order.
struct LagNode {
    const CovMatrix& matrix;
    std::span<const std::int32_t> rows;
    std::span<const std::int32_t> columns;
};

class LagState {
public:
    // Bounds the node; afterwards BestLowerCeil, HeuristicCost, BestCover and
    // BranchColumn hold the results. target: the cost the node must beat.
    void Run(const LagNode& node, int stallLimit, int iterationLimit, float stepFactor, float lambdaMin,
             std::int64_t target);

    std::int64_t BestLowerCeil() const noexcept { return bestLowerCeil; }
    std::int64_t HeuristicCost() const noexcept { return heuristicCost; }
    // One flag per node column (node order).
    const std::vector<std::uint8_t>& BestCover() const noexcept { return bestCover; }
    // CovMatrix number of the column to branch on; -1 when Run stopped after its first step.
    std::int32_t BranchColumn() const noexcept { return branchColumn; }
    // Steps run by the last Run, the first one included.
    int StepsRun() const noexcept { return stepsRun; }

private:
    friend struct LagStateTesting;

    void Init(const LagNode& node, int stallLimitArg, float stepFactor, float lambdaMinArg);
    void GreedyCover();
    void FirstStep();
    void Step();
    // Steps 1-6 of Step: bounds and subgradients for the current multipliers.
    void StepBounds();
    // Steps 7-10 of Step: move the multipliers, adapt the step factors.
    void StepMultipliers();
    void PrimalHeuristic();
    float ReducedCost(std::int32_t j) const;
    float RowSlack(std::int32_t i) const;

    void RaiseLowerCeil();
    float CoverWithX();        // x, rowCovered and the sum of negative reduced costs
    float LagValue(float negativeSum) const;
    float DualValue() const;   // P(v)
    void UpdateStall(float best, float& lastBest, int& stall, float& lambda, bool& stopped) const;
    // Stored reduced costs, slacks and subgradients equal a recomputation.
    bool MatchesScratch() const;
    static void Alert(const char* text);

    const CovMatrix* matrix = nullptr;
    std::int32_t m = 0;  // rows of the node
    std::int32_t n = 0;  // columns of the node
    std::span<const std::int32_t> rowMap;
    std::span<const std::int32_t> colMap;

    float bestUpper = 0;    // smallest P(v) seen
    float lagValue = 0;     // L(u) of the latest step
    float dualValue = 0;    // P(v) of the latest step
    float bestLower = 0;    // largest L(u) seen
    std::int64_t bestLowerCeil = 0;  // ceiling of bestLower, as far as a double recomputation confirms it
    std::int64_t heuristicCost = 0;

    std::vector<float> u, v;
    std::vector<std::uint8_t> rowChanged, colChanged;
    std::vector<std::uint8_t> x;
    std::vector<float> uStar;
    std::vector<std::uint8_t> candidate, bestCover;
    std::vector<std::uint8_t> rowCovered;
    std::vector<std::uint8_t> colMarked, rowMarked;  // recomputed in this step
    std::vector<float> cost, reducedCost, workCost;
    std::vector<float> rowBound;  // w: cost of the row's first (cheapest) column
    std::vector<float> rowSlack;
    std::vector<std::int32_t> s;  // 1 - columns of x covering the row
    std::vector<float> g;         // sum of uStar over the column's rows - cost
    std::vector<std::int32_t> coverCount;  // candidate columns per row, for the redundancy pass

    int lowerStall = 0, upperStall = 0;
    float lambdaU = 0, lambdaV = 0, lambdaMin = 0;
    int stallLimit = 0;
    float lastBestLower = 0, lastBestUpper = 0;

    // Rows of every column and columns of every row, node numbers, node order.
    std::vector<std::int32_t> colStart, colRows;
    std::vector<std::int32_t> rowStart, rowCols;
    std::vector<std::int32_t> nodeRowOf;  // matrix row -> node row; -1 between runs

    std::int64_t sNorm = 0;
    float gNorm = 0;
    float tU = 0, tV = 0;
    bool lowerStopped = false, upperStopped = false;
    std::int32_t branchColumn = -1;
    int stepsRun = 0;
};

}  // namespace kaon
