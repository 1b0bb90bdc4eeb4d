/*
 * Tests the branch-and-bound covering solver against hand-worked matrices, exhaustive search, a
 * second solver and known optima. solve() drives the solver directly in one of the modes 0 to 2
 * and can hand back its search counters; messageOf(), SolveCovering with method 3 and the
 * kaon-cover program reach it through outer layers. The small matrices pin exact lists and
 * counters, so a change in column order or in when bounding starts fails there even if the cost
 * stays optimal. The random ones compare cost and coverage, because several optimal covers may
 * exist.
 */
#include "Covering/LagBaBCover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Covering/ORLibrary.h"
#include "Covering/Solvers.h"
#include "Kernel/Exceptions.h"
#include "Support/CoveringFixtures.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::makeCovMatrix;

const std::filesystem::path kData = std::filesystem::path(KAON_TEST_DATA_DIR) / "covering";

// A new solver is built per call, so no state passes from one mode to the next. The counters are
// copied after Solve() and so describe the finished run.
std::vector<std::int32_t> solve(const CovMatrix& m, int mode, LagBaBCover::Stats* stats = nullptr) {
    LagBaBCover solver(m, mode);
    std::vector<std::int32_t> result = solver.Solve();
    if (stats) *stats = solver.SearchStats();
    return result;
}

std::string messageOf(const CovMatrix& m) {
    try {
        SolveCovering(m, 3);
    } catch (const CException& e) {
        return e.getMessage();
    }
    // Reached when nothing was thrown; the text differs from the expected messages, so a missing
    // error fails the comparison.
    return "no exception";
}

TEST(LagBaBCoverTest, MatricesWithoutRowsGiveEmptyLists) {
    for (int mode : {0, 1, 2}) {
        EXPECT_TRUE(solve(CovMatrix(0, 0), mode).empty());
        // Three columns but no rows: there is nothing to cover, so even the cheapest column must
        // stay out.
        EXPECT_TRUE(solve(makeCovMatrix({}, {4, 1, 2}), mode).empty());
    }
}

TEST(LagBaBCoverTest, UncoverableRowsAndNegativeCostsAreErrors) {
    const std::string uncovered = "Runtime Exception: LagBaBCover::Solve: Something's wrong. Some rows are not covered.";
    EXPECT_EQ(messageOf(CovMatrix(3, 0)), uncovered);
    // Row 1 is all zeros, while the line above has rows and no columns at all; both must end in
    // the same message.
    EXPECT_EQ(messageOf(makeCovMatrix({"10", "00", "01"})), uncovered);
    EXPECT_EQ(messageOf(makeCovMatrix({"11"}, {1, -1})), "Runtime Exception: LagBaBCover::Solve: Negative column cost");
}

// Columns 0 and 1 together cover all three rows for 0 + 0, so the cost-5 column must not be
// bought.
TEST(LagBaBCoverTest, ZeroCostColumnsAreFree) {
    const CovMatrix m = makeCovMatrix({"110", "011", "101"}, {0, 0, 5});
    for (int mode : {0, 1, 2}) EXPECT_EQ(test::costOf(m, solve(m, mode)), 0);
}

TEST(ReducedMatrixTest, SortOrdersColumnsByCostThenCountAndRowsByCount) {
    // In list order (highest number first) the columns cost 1 2 3 1 1 and
    // cover 3 2 1 1 1 rows: a quicksort that re-reads its pivot after an
    // exchange would leave the cost-2 column before a cost-1 one.
    const CovMatrix m = makeCovMatrix({"11111", "00011", "00001"}, {1, 1, 3, 2, 1});
    ReductionShared shared;
    shared.rowCount = m.rows();
    // Columns form the outer loop, so the cell of row r and column c lands at c * rowCount + r.
    for (std::uint32_t c = 0; c < m.columns(); ++c)
        for (std::uint32_t r = 0; r < m.rows(); ++r) shared.byColumn.push_back(m.covers(r, c));
    ReducedMatrix node(m, shared);
    node.Sort();
    std::vector<std::int32_t> costs, counts, rows;
    for (const LineNode& c : node.columns) {
        costs.push_back(c.cost);
        counts.push_back(c.count);
    }
    for (const LineNode& r : node.rows) rows.push_back(r.index);
    EXPECT_EQ(costs, (std::vector<std::int32_t>{1, 1, 1, 2, 3}));
    // Among the cost-1 columns the larger count comes first: column 4 covers 3 rows, columns 0 and
    // 1 one each. Those two tie on both keys, so their order is left open.
    EXPECT_EQ(counts, (std::vector<std::int32_t>{3, 1, 1, 2, 1}));
    EXPECT_EQ(node.columns.front().index, 4);
    // Rows go the other way, fewest columns first: row 2 has 1, row 1 has 2, row 0 has 5.
    EXPECT_EQ(rows, (std::vector<std::int32_t>{2, 1, 0}));
}

TEST(LagBaBCoverTest, AllColumnsEssentialAreTakenWithoutBounding) {
    // Column 2 is the only cover of row 0, column 0 of row 1, column 1 of row 2.
    const CovMatrix m = makeCovMatrix({"001", "100", "010"}, {5, 6, 7});
    for (int mode : {0, 1, 2}) {
        LagBaBCover::Stats stats;
        // The list is compared in order, not as a set: columns appear in the order of the rows
        // that force them.
        EXPECT_EQ(solve(m, mode, &stats), (std::vector<std::int32_t>{2, 0, 1})) << "mode " << mode;
        EXPECT_EQ(stats.lagRuns, 0u);
    }
}

TEST(LagBaBCoverTest, FullReductionDropsTheLaterOfEqualColumns) {
    struct Case {
        std::vector<std::int32_t> costs;
        std::vector<std::int32_t> result;
    };
    // The column list starts with the highest number: of two equal columns of
    // equal cost, column 0 comes later and goes.
    for (const Case& c : std::vector<Case>{{{1, 1}, {1}}, {{1, 2}, {0}}, {{3, 2}, {1}}}) {
        const CovMatrix m = makeCovMatrix({"11", "11"}, c.costs);
        for (int mode : {1, 2}) {
            LagBaBCover::Stats stats;
            EXPECT_EQ(solve(m, mode, &stats), c.result);
            // Once one column is dropped the other is the sole cover of both rows, so no bound is
            // needed.
            EXPECT_EQ(stats.lagRuns, 0u);
        }
    }
}

TEST(LagBaBCoverTest, RootHeuristicMeetingTheBoundFollowsTheEssentials) {
    // Row 0 needs column 0. Rows 1-4 form a square: columns 1 {1,2},
    // 2 {3,4}, 3 {1,3}, 4 {2,4}, each of cost 2, none dominating another.
    // At u = 1 the bound is 4, which the heuristic meets with two columns.
    const CovMatrix m = makeCovMatrix({"10000", "01010", "01001", "00110", "00101"}, {1, 2, 2, 2, 2});
    for (int mode : {0, 1, 2}) {
        LagBaBCover::Stats stats;
        const std::vector<std::int32_t> result = solve(m, mode, &stats);
        // Fatal on purpose, since the lines below index three elements.
        ASSERT_EQ(result.size(), 3u) << "mode " << mode;
        EXPECT_EQ(result[0], 0);
        // The heuristic's columns follow highest number first, so both optimal covers pass: 0, 2,
        // 1 and 0, 4, 3, each costing 1 + 2 + 2.
        EXPECT_GT(result[1], result[2]);
        EXPECT_TRUE(test::covers(m, result));
        EXPECT_EQ(test::costOf(m, result), 5);
        EXPECT_EQ(stats.nodes, 1u);
        EXPECT_EQ(stats.lagRuns, 1u);
    }
}

TEST(LagBaBCoverTest, CostEqualsExhaustiveOptimum) {
    const std::int32_t maxCosts[] = {1, 5, 30};
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        // Sizes stay within 14 rows and 16 columns, at most 65536 column subsets, to keep
        // exhaustive search affordable. Seed 1, for example, gives 2 rows, 8 columns, density 0.15
        // and maximum cost 5.
        const std::uint32_t rows = 1 + seed % 14;
        const std::uint32_t columns = 1 + (seed * 7) % 16;
        const double density = 0.1 + 0.05 * (seed % 6);
        const CovMatrix m = test::randomCovMatrix(seed, rows, columns, density, maxCosts[seed % 3]);
        const std::int64_t optimum = test::exhaustiveOptimum(m);
        for (int mode : {0, 1, 2}) {
            const std::vector<std::int32_t> result = solve(m, mode);
            EXPECT_TRUE(test::covers(m, result)) << "seed " << seed << " mode " << mode;
            EXPECT_EQ(test::costOf(m, result), optimum) << "seed " << seed << " mode " << mode;
            // A column listed twice would still cover the rows, so repeats are checked separately.
            EXPECT_EQ(std::set<std::int32_t>(result.begin(), result.end()).size(), result.size());
        }
        // Whole lists are compared, so method 3 must match mode 1 in choice and order, not merely
        // in cost.
        EXPECT_EQ(SolveCovering(m, 3), solve(m, 1)) << "seed " << seed;
    }
}

// Beasley's scp41 (published optimum 429) and scp46 (560), whose search goes
// deeper than the 53 levels that numbering nodes 2k+1, 2k+2 in double
// precision could tell apart.
TEST(LagBaBCoverTest, ReachesORLibraryOptima) {
    struct Case {
        const char* file;
        std::int64_t optimum;
        std::size_t minDepth;
    };
    // A minimum depth of 0 asks nothing of scp41; 54 makes scp46 go past the 53 levels.
    for (const Case& c : std::vector<Case>{{"scp41.txt", 429, 0}, {"scp46.txt", 560, 54}}) {
        const CovMatrix m = ReadORLibrary((kData / c.file).string());
        LagBaBCover::Stats stats;
        const std::vector<std::int32_t> result = solve(m, 1, &stats);
        EXPECT_TRUE(test::covers(m, result)) << c.file;
        EXPECT_EQ(test::costOf(m, result), c.optimum) << c.file;
        EXPECT_GE(stats.maxDepth, c.minDepth) << c.file;
    }
}

TEST(LagBaBCoverTest, AgreesWithAuraOnCost) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // From 23 rows by 34 columns up to 56 by 78, too large to enumerate. Odd seeds use unit
        // costs, where ties abound, and even seeds costs up to 12.
        const CovMatrix m = test::randomCovMatrix(100 + seed, 20 + 3 * seed, 30 + 4 * seed, 0.06, seed % 2 ? 1 : 12);
        const std::vector<std::int32_t> lagrangean = SolveCovering(m, 3);
        EXPECT_TRUE(test::covers(m, lagrangean)) << "seed " << seed;
        EXPECT_EQ(test::costOf(m, lagrangean), test::costOf(m, SolveCovering(m, 1))) << "seed " << seed;
    }
}

TEST(LagBaBCoverTest, KaonCoverSolvesWithMethodThree) {
    const test::TempDir dir;
    const test::CommandResult r = test::runProgram("kaon-cover", {"-CP", "3", (kData / "scp41.txt").string()}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the first output line is compared, so the program may print more after the cost.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "429");
}

}  // namespace
}  // namespace kaon
