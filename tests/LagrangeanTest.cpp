#include "Covering/Lagrangean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "Support/CoveringFixtures.h"

namespace kaon {

// The door into the procedure's steps and fields.
struct LagStateTesting {
    static void Init(LagState& s, const LagNode& node) { s.Init(node, 5, 2.0f, 0.01f); }
    static void FirstStep(LagState& s) { s.FirstStep(); }
    static void StepBounds(LagState& s) { s.StepBounds(); }
    static void StepMultipliers(LagState& s) { s.StepMultipliers(); }
    static void PrimalHeuristic(LagState& s) { s.PrimalHeuristic(); }
    static bool MatchesScratch(const LagState& s) { return s.MatchesScratch(); }
    static std::int64_t RaiseLowerCeil(LagState& s, float bestLower) {
        s.bestLower = bestLower;
        s.RaiseLowerCeil();
        return s.bestLowerCeil;
    }
    static float ReducedCost(const LagState& s, std::int32_t j) { return s.ReducedCost(j); }
    static float RowSlack(const LagState& s, std::int32_t i) { return s.RowSlack(i); }
    static std::vector<float>& U(LagState& s) { return s.u; }
    static std::vector<float>& V(LagState& s) { return s.v; }
    static float LagValue(const LagState& s) { return s.lagValue; }
    static float BestLower(const LagState& s) { return s.bestLower; }
    static float BestUpper(const LagState& s) { return s.bestUpper; }
    static float TU(const LagState& s) { return s.tU; }
    static float TV(const LagState& s) { return s.tV; }
    static bool BothStopped(const LagState& s) { return s.lowerStopped && s.upperStopped; }
    static float LambdaU(const LagState& s) { return s.lambdaU; }
    static float LambdaV(const LagState& s) { return s.lambdaV; }
};

namespace {

using test::makeCovMatrix;
using T = LagStateTesting;

// The whole matrix as one node, columns and rows in the given order
// (matrix order when empty).
struct Node {
    CovMatrix matrix;
    std::vector<std::int32_t> rows, columns;
    explicit Node(CovMatrix m, std::vector<std::int32_t> columnOrder = {}) : matrix(std::move(m)) {
        rows.resize(matrix.rows());
        std::iota(rows.begin(), rows.end(), 0);
        columns = std::move(columnOrder);
        if (columns.empty()) {
            columns.resize(matrix.columns());
            std::iota(columns.begin(), columns.end(), 0);
        }
    }
    LagNode view() const { return LagNode{matrix, rows, columns}; }
};

void runDefault(LagState& s, const Node& node, std::int64_t target) { s.Run(node.view(), 5, 10000, 2.0f, 0.01f, target); }

// Two disjoint triangles: every pair of a triangle's rows shares a column.
// LP optimum 3, integer optimum 4, so the bound never meets the cover.
CovMatrix twoTriangles() {
    return makeCovMatrix({"110000", "011000", "101000", "000110", "000011", "000101"});
}

TEST(LagStateTest, FirstStepBoundIsRowCountPlusNegativeReducedCosts) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<std::int32_t> costs;
        float lag;
        std::int64_t ceil;
    };
    const std::vector<Case> cases = {
        {{"10", "01"}, {1, 1}, 2.0f, 2},                 // nothing negative: L = rows
        {{"11", "11", "11"}, {1, 1}, -1.0f, 0},           // 3 + (1 - 3) * 2 <= 0: the bound stays 0
        {{"100", "110", "011"}, {1, 1, 5}, 1.0f, 1},      // 3 + (1 - 2) + (1 - 2)
    };
    for (const Case& c : cases) {
        const Node node(makeCovMatrix(c.rows, c.costs));
        LagState s;
        T::Init(s, node.view());
        T::FirstStep(s);
        EXPECT_EQ(T::LagValue(s), c.lag);
        EXPECT_EQ(T::BestLower(s), std::max(0.0f, c.lag));
        EXPECT_EQ(s.BestLowerCeil(), c.ceil);
    }
}

TEST(LagStateTest, FirstStepMovesMultipliersBySubgradients) {
    // Triangle of cost-1 columns: every reduced cost is 1 - 2 < 0, so x takes
    // all three, L = 3 - 3 = 0, every row is covered twice (s = -1) and every
    // slack is 1 - 2 < 0 (uStar = 0, g = -1). The greedy cover costs 2 and
    // P(v) = 3, so tU = (2 - 0) * 2 / 3 and tV = (3 - 0) * 2 / 3.
    const Node node(makeCovMatrix({"110", "011", "101"}));
    LagState s;
    T::Init(s, node.view());
    EXPECT_EQ(s.HeuristicCost(), 2);
    T::FirstStep(s);
    EXPECT_EQ(T::LagValue(s), 0.0f);
    EXPECT_EQ(T::BestUpper(s), 2.0f);
    EXPECT_EQ(T::TU(s), static_cast<float>(4.0 / 3.0));
    EXPECT_EQ(T::TV(s), 2.0f);
    for (float u : T::U(s)) EXPECT_EQ(u, 0.0f);  // 1 - 4/3 clipped at 0
    for (float v : T::V(s)) EXPECT_EQ(v, 0.0f);  // 1 - 2
}

TEST(LagStateTest, SumsRunInTheStatedOrderInSinglePrecision) {
    // 1 - (0.5 + 2^-25) rounds the sum to 0.5 first; subtracting term by term
    // would give 0.5 - 2^-25.
    const Node node(makeCovMatrix({"11", "10"}, {1, 1}));
    LagState s;
    T::Init(s, node.view());
    T::U(s) = {0.5f, 0x1p-25f};
    EXPECT_EQ(T::ReducedCost(s, 0), 0.5f);
    T::V(s) = {0.5f, 0x1p-25f};
    EXPECT_EQ(T::RowSlack(s, 0), 0.5f);
}

TEST(LagStateTest, BoundCeilingHoldsOnlyWhatTheExactBoundSupports) {
    // One row of u = 2 and a column of cost 5: L(u) = 2 exactly. A float
    // L(u) rounded up to just above 2 must not claim a bound of 3.
    const Node node(makeCovMatrix({"1"}, {5}));
    LagState s;
    T::Init(s, node.view());
    T::U(s) = {2.0f};
    EXPECT_EQ(T::RaiseLowerCeil(s, std::nextafter(2.0f, 3.0f)), 2);
    T::U(s) = {2.5f};
    EXPECT_EQ(T::RaiseLowerCeil(s, 2.5f), 3);
    T::U(s) = {1.0f};
    EXPECT_EQ(T::RaiseLowerCeil(s, 1.0f), 3);  // never lowered
}

TEST(LagStateTest, GreedyOptimumMetByTheFirstBoundStopsAtOnce) {
    const Node node(makeCovMatrix({"100", "010", "001"}));
    LagState s;
    runDefault(s, node, 100);
    EXPECT_EQ(s.StepsRun(), 1);
    EXPECT_EQ(s.BestLowerCeil(), 3);
    EXPECT_EQ(s.HeuristicCost(), 3);
    EXPECT_EQ(s.BranchColumn(), -1);
}

TEST(LagStateTest, StopsWhenBothStepFactorsAreSpent) {
    const Node node(twoTriangles());
    LagState s;
    runDefault(s, node, 100);
    EXPECT_LT(s.StepsRun(), 10000);
    EXPECT_TRUE(T::BothStopped(s));
    EXPECT_LE(T::LambdaU(s), 0.01f);
    EXPECT_LE(T::LambdaV(s), 0.01f);
    EXPECT_EQ(s.HeuristicCost(), 4);
    EXPECT_LE(s.BestLowerCeil(), 3);
    EXPECT_NE(s.BranchColumn(), -1);
}

TEST(LagStateTest, TargetStopsAfterFirstStepOnlyWhenPositive) {
    struct Case {
        std::int64_t target;
        int steps;
    };
    // Two triangles of cost-2 columns: no reduced cost is negative at u = 1,
    // so the first bound is 6, below the cover's 8.
    CovMatrix m = twoTriangles();
    for (auto& cost : m.costs) cost = 2;
    for (const Case& c : std::vector<Case>{{6, 1}, {0, 2}, {-5, 2}}) {
        const Node node{CovMatrix(m)};
        LagState s;
        runDefault(s, node, c.target);
        EXPECT_EQ(s.StepsRun(), c.steps) << "target " << c.target;
        EXPECT_EQ(s.HeuristicCost(), 8);
    }
}

TEST(LagStateTest, TiesGoToTheFirstColumnOfTheNodeOrder) {
    // Node order: column 3 (cost 3) first, then the equal columns 2 and 0,
    // then column 1. Greedy pays 3 + 1; the heuristic completes row 0 with
    // the first of the two equal columns, 2, for a cover of cost 2.
    const Node node(makeCovMatrix({"1011", "0100"}, {1, 1, 1, 3}), {3, 2, 0, 1});
    LagState s;
    runDefault(s, node, 100);
    EXPECT_EQ(s.HeuristicCost(), 2);
    EXPECT_EQ(s.BestCover(), (std::vector<std::uint8_t>{0, 1, 0, 1}));

    // Two rows, each with two equal columns: the greedy cover is optimal, the
    // bound needs several steps, and the branching column is the first of
    // the cover's columns with equal reduced costs.
    const Node pairs(makeCovMatrix({"1100", "0011"}, {2, 2, 2, 2}), {1, 0, 3, 2});
    LagState p;
    runDefault(p, pairs, 100);
    EXPECT_EQ(p.HeuristicCost(), 4);
    EXPECT_EQ(p.BestCover(), (std::vector<std::uint8_t>{1, 0, 1, 0}));
    EXPECT_GT(p.StepsRun(), 1);
    EXPECT_EQ(p.BranchColumn(), 1);
}

TEST(LagStateTest, AlertsGoToStandardOutputAndTheProcedureGoesOn) {
    // Row 0 has no column: neither the heuristic nor anything else can cover it.
    const Node node(makeCovMatrix({"00", "10", "01"}, {1, 1}));
    LagState s;
    testing::internal::CaptureStdout();
    s.Run(node.view(), 5, 3, 2.0f, 0.01f, 100);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int step = 0; step < s.StepsRun(); ++step)
        expected += "\nALERT - candidate column not found\n\nALERT - not covered row found\n";
    EXPECT_EQ(out, expected);
    EXPECT_GE(s.StepsRun(), 1);
    EXPECT_EQ(s.HeuristicCost(), 2);  // the cover of the other rows
}

TEST(LagStateTest, IncrementalStepEqualsRecomputation) {
    struct Case {
        std::uint32_t seed, rows, columns;
        double density;
        std::int32_t maxCost;
    };
    const std::vector<Case> cases = {
        {1, 12, 20, 0.2, 1}, {2, 40, 60, 0.08, 5}, {3, 80, 200, 0.03, 20}, {4, 30, 30, 0.3, 3}, {5, 150, 400, 0.02, 100}};
    for (const Case& c : cases) {
        const Node node(test::randomCovMatrix(c.seed, c.rows, c.columns, c.density, c.maxCost));
        LagState s;
        T::Init(s, node.view());
        T::FirstStep(s);
        T::PrimalHeuristic(s);
        for (int step = 0; step < 300; ++step) {
            T::StepBounds(s);
            ASSERT_TRUE(T::MatchesScratch(s)) << "seed " << c.seed << " step " << step;
            T::StepMultipliers(s);
            T::PrimalHeuristic(s);
        }
    }
}

TEST(LagStateTest, BoundNeverExceedsTheOptimumAndCoverIsValid) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        const CovMatrix m = test::randomCovMatrix(seed, 4 + seed % 9, 6 + seed % 11, 0.25, seed % 3 == 0 ? 1 : 9);
        const Node node{CovMatrix(m)};
        LagState s;
        runDefault(s, node, 1000);
        const std::int64_t optimum = test::exhaustiveOptimum(m);
        EXPECT_LE(s.BestLowerCeil(), optimum) << "seed " << seed;
        std::vector<std::int32_t> chosen;
        for (std::size_t j = 0; j < node.columns.size(); ++j)
            if (s.BestCover()[j]) chosen.push_back(node.columns[j]);
        EXPECT_TRUE(test::covers(m, chosen)) << "seed " << seed;
        EXPECT_EQ(test::costOf(m, chosen), s.HeuristicCost()) << "seed " << seed;
    }
}

}  // namespace
}  // namespace kaon
