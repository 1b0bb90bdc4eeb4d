// Every covering method through the one dispatch, from one table: the exact
// methods against exhaustive search and CBC, every method against the time
// limit and the bound it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Covering/GreedyCover.h"
#include "Covering/FastCover.h"
#include "Covering/ORLibrary.h"
#include "Covering/Solvers.h"
#include "Kernel/Exceptions.h"
#include "Support/CoveringFixtures.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

const std::filesystem::path kData = std::filesystem::path(KAON_TEST_DATA_DIR) / "covering";

struct Method {
    int number;
    const char* name;
    bool weightedMedium;  // fast enough on weighted problems of a few hundred rows
};

const Method kExact[] = {{1, "Aura-II", false}, {3, "Lagrangean B&B", true}, {4, "FastCover", true}};

class ExactMethod : public testing::TestWithParam<Method> {};

SolveOutcome Solve(const CovMatrix& m, int method, double seconds = 0) {
    SolveLimits limits;
    limits.seconds = seconds;
    return SolveCoveringWithin(m, method, limits);
}

TEST_P(ExactMethod, CostEqualsExhaustiveOptimum) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        const std::uint32_t rows = 3 + seed % 12;
        const std::uint32_t columns = 4 + seed % 13;
        const CovMatrix m = test::randomCovMatrix(seed, rows, columns, 0.15 + 0.05 * (seed % 5), seed % 3 == 0 ? 1 : 30);
        const SolveOutcome outcome = Solve(m, GetParam().number);
        ASSERT_TRUE(test::covers(m, outcome.columns)) << "seed " << seed;
        EXPECT_EQ(test::costOf(m, outcome.columns), test::exhaustiveOptimum(m)) << "seed " << seed;
        EXPECT_EQ(outcome.cost, test::costOf(m, outcome.columns)) << "seed " << seed;
        EXPECT_TRUE(outcome.proven) << "seed " << seed;
        EXPECT_EQ(outcome.lowerBound, outcome.cost) << "seed " << seed;
        EXPECT_FALSE(outcome.stopped) << "seed " << seed;
    }
}

TEST_P(ExactMethod, ZeroCostColumnsAndEmptyMatrices) {
    const CovMatrix free = test::makeCovMatrix({"110", "011"}, {0, 5, 0});
    EXPECT_EQ(Solve(free, GetParam().number).cost, 0);
    const CovMatrix empty(0, 3);
    EXPECT_TRUE(Solve(empty, GetParam().number).columns.empty());
}

TEST_P(ExactMethod, ReachesORLibraryOptimum) {
    const CovMatrix m = ReadORLibrary((kData / "scpe2.txt").string());
    const SolveOutcome outcome = Solve(m, GetParam().number);
    EXPECT_TRUE(test::covers(m, outcome.columns));
    EXPECT_EQ(outcome.cost, 5);
}

// CBC's proven optimum of a 0-1 program, or -1 when cbc did not report one.
std::int64_t cbcOptimum(const CovMatrix& m, const test::TempDir& dir) {
    std::ostringstream lp;
    lp << "Minimize\n obj:";
    for (std::uint32_t c = 0; c < m.columns(); ++c) lp << " + " << m.costs[c] << " x" << c;
    lp << "\nSubject To\n";
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        lp << " r" << r << ":";
        for (std::uint32_t c = 0; c < m.columns(); ++c)
            if (m.covers(r, c)) lp << " + x" << c;
        lp << " >= 1\n";
    }
    lp << "Binary\n";
    for (std::uint32_t c = 0; c < m.columns(); ++c) lp << " x" << c << "\n";
    lp << "End\n";
    const auto model = dir.write("model.lp", lp.str());
    const auto solution = dir.path() / "solution.txt";
    const std::string command = "cbc '" + model.string() + "' solve solu '" + solution.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(solution);
    std::string status, dash, objective, value;
    double optimum = -1;
    in >> status >> dash >> objective >> value >> optimum;
    return status == "Optimal" ? static_cast<std::int64_t>(optimum + 0.5) : -1;
}

TEST_P(ExactMethod, CostEqualsCbcOptimum) {
    if (std::system("command -v cbc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cbc is not on PATH (Debian package coinor-cbc); the comparison with CBC did not run";
    struct Case {
        std::uint32_t seed, rows, columns;
        double density;
        std::int32_t maxCost;
    };
    const std::vector<Case> weighted = {
        {11, 200, 300, 0.02, 20}, {13, 150, 400, 0.02, 100}, {14, 250, 250, 0.025, 5}, {19, 120, 140, 0.05, 100}};
    const std::vector<Case> unit = {{17, 250, 200, 0.015, 1}, {23, 60, 120, 0.08, 1}};
    const test::TempDir dir;
    for (const auto* cases : {&unit, &weighted}) {
        if (cases == &weighted && !GetParam().weightedMedium) continue;
        for (const Case& c : *cases) {
            const CovMatrix m = test::randomCovMatrix(c.seed, c.rows, c.columns, c.density, c.maxCost);
            const std::int64_t optimum = cbcOptimum(m, dir);
            ASSERT_GE(optimum, 0) << "cbc failed on seed " << c.seed;
            const SolveOutcome outcome = Solve(m, GetParam().number);
            EXPECT_TRUE(test::covers(m, outcome.columns)) << "seed " << c.seed;
            EXPECT_EQ(test::costOf(m, outcome.columns), optimum) << "seed " << c.seed;
        }
    }
}

TEST_P(ExactMethod, UncoverableRowsAndNegativeCostsAreErrors) {
    EXPECT_THROW(Solve(test::makeCovMatrix({"10", "00"}), GetParam().number), RuntimeException);
    EXPECT_THROW(Solve(test::makeCovMatrix({"11"}, {1, -1}), GetParam().number), RuntimeException);
}

INSTANTIATE_TEST_SUITE_P(Covering, ExactMethod, testing::ValuesIn(kExact),
                         [](const testing::TestParamInfo<Method>& p) { return "CP" + std::to_string(p.param.number); });

// A search stopped by its limit: a checked cover, not proven, and a bound
// between the root's and the cover's cost.
TEST_P(ExactMethod, TimeLimitGivesACoverAndABound) {
    const CovMatrix m = test::randomCovMatrix(5, 300, 3000, 0.02, 100);
    const SolveOutcome outcome = Solve(m, GetParam().number, 1e-6);
    EXPECT_TRUE(test::covers(m, outcome.columns));
    EXPECT_EQ(outcome.cost, test::costOf(m, outcome.columns));
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.proven);
    EXPECT_LE(outcome.lowerBound, outcome.cost);
    EXPECT_GT(outcome.lowerBound, 0);
}

// Around 64 rows and columns, where the mask search takes a whole table or
// what the root's reductions leave of it, or gives up and hands over: the
// same cost as the Lagrangean branch and bound, a cover, proven.
TEST(FastCover, SmallAndReducedTablesMatchTheLagrangeanSearch) {
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        const std::uint32_t rows = 40 + (seed * 7) % 40;
        const std::uint32_t columns = 50 + (seed * 11) % 40;
        const CovMatrix m = test::randomCovMatrix(seed, rows, columns, 0.04 + 0.02 * (seed % 4), seed % 2 == 0 ? 1 : 50);
        const SolveOutcome fast = Solve(m, 4);
        ASSERT_TRUE(test::covers(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, test::costOf(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, Solve(m, 3).cost) << "seed " << seed;
        EXPECT_TRUE(fast.proven) << "seed " << seed;
        EXPECT_TRUE(std::is_sorted(fast.columns.begin(), fast.columns.end())) << "seed " << seed;
    }
}

// Tables of 64 rows and columns with about ten columns per row and unit or near
// unit costs, where the mask search may run out of nodes: the full search
// then goes on from the best cover the mask search found, to the optimum.
TEST(FastCover, MaskSearchHandsOverToTheFullSearch) {
    int handedOver = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const CovMatrix m = test::randomCovMatrix(seed, 64, 64, 0.15, seed % 2 == 0 ? 1 : 3);
        FastCover solver(m);
        const SolveOutcome fast = solver.Solve(SolveLimits{});
        handedOver += solver.SearchStats().steps > 0 ? 1 : 0;
        ASSERT_TRUE(test::covers(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, test::costOf(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, Solve(m, 3).cost) << "seed " << seed;
        EXPECT_TRUE(fast.proven) << "seed " << seed;
    }
    EXPECT_GT(handedOver, 0);
}

// More than 64 rows and 65 to 124 columns, where the extra rows contain other
// rows and the extra columns are dominated (the per-output tables of
// many-output files): the reductions on each row's set of columns leave the
// whole problem to the mask search, with the Lagrangean search's cost.
TEST(FastCover, NarrowTablesReduceToTheMaskSearch) {
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        const CovMatrix base = test::randomCovMatrix(seed, 40, 60, 0.08, seed % 2 == 0 ? 1 : 20);
        std::mt19937 gen(seed);
        const auto draw = [&gen](std::uint32_t below) { return static_cast<std::uint32_t>(gen() % below); };
        const std::uint32_t extraColumns = 5 + seed * 4 % 60, extraRows = 60 + seed * 10;
        const std::uint32_t columns = 60 + extraColumns;
        std::vector<std::vector<std::uint32_t>> rows(40);
        std::vector<std::int32_t> costs(base.costs.begin(), base.costs.end());
        for (std::uint32_t r = 0; r < 40; ++r)
            for (const std::uint32_t c : base.columnsOf(r)) rows[r].push_back(c);
        // A copy of a column on part of its rows, at no less cost.
        for (std::uint32_t k = 0; k < extraColumns; ++k) {
            const std::uint32_t copied = draw(60);
            for (const std::uint32_t r : base.rowsOf(copied))
                if (draw(3) != 0) rows[r].push_back(60 + k);
            costs.push_back(base.costs[copied] + static_cast<std::int32_t>(draw(3)));
        }
        // A row's columns and a few more.
        for (std::uint32_t e = 0; e < extraRows; ++e) {
            std::vector<std::uint32_t> row = rows[draw(40)];
            for (int more = 0; more < 3; ++more) row.push_back(draw(columns));
            rows.push_back(std::move(row));
        }
        CovMatrixBuilder entries(static_cast<std::uint32_t>(rows.size()), columns);
        for (std::uint32_t r = 0; r < rows.size(); ++r)
            for (const std::uint32_t c : rows[r]) entries.set(r, c);
        CovMatrix m = entries.build();
        for (std::uint32_t c = 0; c < columns; ++c) m.costs[c] = costs[c];

        FastCover solver(m);
        const SolveOutcome fast = solver.Solve(SolveLimits{});
        ASSERT_TRUE(test::covers(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, test::costOf(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, Solve(m, 3).cost) << "seed " << seed;
        EXPECT_TRUE(fast.proven) << "seed " << seed;
        EXPECT_TRUE(std::is_sorted(fast.columns.begin(), fast.columns.end())) << "seed " << seed;
        EXPECT_EQ(solver.SearchStats().steps, 0u) << "seed " << seed;
    }
}

// At most 64 rows and hundreds of columns, of which at most 64 meet a row
// (the per-output tables of the re-covering): the mask search takes the
// columns that meet a row, or hands over to the full search, and the cover
// keeps the table's own column numbers; 65 such columns go to the full
// search as before. The same cost as the Lagrangean branch and bound.
TEST(FastCover, ColumnsMeetingNoRowAreLeftToTheMaskSearch) {
    int handedOver = 0;
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        // Seeds past 12: the tables on which the mask search may run out of nodes.
        const bool dense = seed > 12;
        const std::uint32_t rows = dense ? 64 : 20 + seed * 5 % 44;
        const std::uint32_t used = dense ? 64 : seed % 6 == 5 ? 65 : 30 + seed * 7 % 34;
        const CovMatrix base = dense ? test::randomCovMatrix(seed - 12, 64, 64, 0.15, seed % 2 == 0 ? 1 : 3)
                                     : test::randomCovMatrix(seed, rows, used, 0.08, seed % 2 == 0 ? 1 : 20);
        std::mt19937 gen(seed);
        const std::uint32_t columns = used + 100 + seed * 13 % 200;
        // The base columns at random places among the empty ones, in their order.
        std::vector<std::uint32_t> place(columns);
        for (std::uint32_t c = 0; c < columns; ++c) place[c] = c;
        std::shuffle(place.begin(), place.end(), gen);
        place.resize(used);
        std::sort(place.begin(), place.end());
        CovMatrixBuilder entries(rows, columns);
        for (std::uint32_t c = 0; c < used; ++c)
            for (const std::uint32_t r : base.rowsOf(c)) entries.set(r, place[c]);
        CovMatrix m = entries.build();
        for (std::uint32_t c = 0; c < columns; ++c) m.costs[c] = static_cast<std::int32_t>(gen() % 5);
        for (std::uint32_t c = 0; c < used; ++c) m.costs[place[c]] = base.costs[c];

        FastCover solver(m);
        const SolveOutcome fast = solver.Solve(SolveLimits{});
        ASSERT_TRUE(test::covers(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, test::costOf(m, fast.columns)) << "seed " << seed;
        EXPECT_EQ(fast.cost, Solve(base, 3).cost) << "seed " << seed;
        EXPECT_TRUE(fast.proven) << "seed " << seed;
        EXPECT_TRUE(std::is_sorted(fast.columns.begin(), fast.columns.end())) << "seed " << seed;
        if (!dense && used <= 64) {
            EXPECT_EQ(solver.SearchStats().steps, 0u) << "seed " << seed;
        }
        handedOver += dense && solver.SearchStats().steps > 0 ? 1 : 0;
    }
    EXPECT_GT(handedOver, 0);
}

// Blocks of rows that share no column, their rows and columns shuffled
// together into one table of more than 64 columns: the optimum is the sum of
// the blocks' exhaustive optima, with unit costs, costs up to 30, and costs
// of one large common part plus a small one (the terms-then-literals costs of
// the exact minimisation); a search stopped at once still covers every block
// and bounds below the optimum.
TEST(FastCover, SeparateBlocksAddUp) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const std::uint32_t blocks = 5 + seed % 3;
        std::vector<CovMatrix> parts;
        std::int64_t optimum = 0;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> rows, columns;  // (block, place in it)
        for (std::uint32_t b = 0; b < blocks; ++b) {
            CovMatrix part = test::randomCovMatrix(seed * 16 + b, 10 + (seed + b) % 6, 13 + (seed + b) % 4, 0.2,
                                                   seed % 3 == 0 ? 1 : 30);
            if (seed % 3 == 1)
                for (std::int32_t& cost : part.costs) cost += 1000;
            optimum += test::exhaustiveOptimum(part);
            for (std::uint32_t r = 0; r < part.rows(); ++r) rows.emplace_back(b, r);
            for (std::uint32_t c = 0; c < part.columns(); ++c) columns.emplace_back(b, c);
            parts.push_back(std::move(part));
        }
        std::mt19937 gen(seed);
        std::shuffle(rows.begin(), rows.end(), gen);
        std::shuffle(columns.begin(), columns.end(), gen);
        std::vector<std::vector<std::uint32_t>> columnAt(blocks);
        for (std::uint32_t c = 0; c < columns.size(); ++c) {
            auto& at = columnAt[columns[c].first];
            at.resize(std::max<std::size_t>(at.size(), columns[c].second + 1));
            at[columns[c].second] = c;
        }
        CovMatrixBuilder entries(static_cast<std::uint32_t>(rows.size()), static_cast<std::uint32_t>(columns.size()));
        for (std::uint32_t r = 0; r < rows.size(); ++r)
            for (const std::uint32_t c : parts[rows[r].first].columnsOf(rows[r].second))
                entries.set(r, columnAt[rows[r].first][c]);
        CovMatrix m = entries.build();
        for (std::uint32_t c = 0; c < columns.size(); ++c) m.costs[c] = parts[columns[c].first].costs[columns[c].second];
        ASSERT_GT(m.columns(), 64u);

        const SolveOutcome outcome = Solve(m, 4);
        ASSERT_TRUE(test::covers(m, outcome.columns)) << "seed " << seed;
        EXPECT_EQ(outcome.cost, test::costOf(m, outcome.columns)) << "seed " << seed;
        EXPECT_EQ(outcome.cost, optimum) << "seed " << seed;
        EXPECT_TRUE(outcome.proven) << "seed " << seed;
        EXPECT_EQ(outcome.lowerBound, optimum) << "seed " << seed;
        EXPECT_TRUE(std::is_sorted(outcome.columns.begin(), outcome.columns.end())) << "seed " << seed;

        const SolveOutcome hurried = Solve(m, 4, 1e-6);
        ASSERT_TRUE(test::covers(m, hurried.columns)) << "seed " << seed;
        EXPECT_EQ(hurried.cost, test::costOf(m, hurried.columns)) << "seed " << seed;
        EXPECT_LE(hurried.lowerBound, optimum) << "seed " << seed;
        EXPECT_EQ(hurried.proven, hurried.lowerBound == hurried.cost) << "seed " << seed;
    }
}

TEST(FastCover, RootBoundNeverExceedsTheOptimum) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const CovMatrix m = test::randomCovMatrix(seed, 8, 14, 0.25, 20);
        const std::int64_t optimum = test::exhaustiveOptimum(m);
        EXPECT_LE(FastCover(m).RootBound(optimum + 5), optimum) << "seed " << seed;
    }
}

// Unit costs leave the rounded bound far below the best cover, and the search
// then refines its best cover; the result stays minimal, and a second solver
// on the same input takes the same columns. Costs up to 100 on the same rows
// and columns leave a narrow gap.
TEST(FastCover, RefinesOnlyAcrossAWideGapAndRepeatsItsCover) {
    if (std::system("command -v cbc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cbc is not on PATH (Debian package coinor-cbc); the comparison with CBC did not run";
    const test::TempDir dir;
    const CovMatrix wide = test::randomCovMatrix(2, 40, 120, 0.1, 1);
    FastCover first(wide);
    const SolveOutcome outcome = first.Solve(SolveLimits{});
    EXPECT_GT(first.SearchStats().refinements, 0u);
    EXPECT_EQ(outcome.cost, cbcOptimum(wide, dir));
    EXPECT_TRUE(outcome.proven);
    EXPECT_EQ(FastCover(wide).Solve(SolveLimits{}).columns, outcome.columns);

    const CovMatrix tight = test::randomCovMatrix(2, 40, 120, 0.1, 100);
    FastCover weighted(tight);
    weighted.Solve(SolveLimits{});
    EXPECT_EQ(weighted.SearchStats().refinements, 0u);
}

// The heuristic with costs: valid covers with a bound no higher than the
// optimum; on unit costs it stays LCMC, draw for draw.
TEST(CostAwareHeuristic, CoversWithABoundBelowTheOptimum) {
    SolveLimits limits;
    limits.costAware = true;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const CovMatrix m = test::randomCovMatrix(seed, 10, 14, 0.2, 30);
        const std::int64_t optimum = test::exhaustiveOptimum(m);
        const SolveOutcome outcome = SolveCoveringWithin(m, 0, limits);
        EXPECT_TRUE(test::covers(m, outcome.columns)) << "seed " << seed;
        EXPECT_GE(outcome.cost, optimum) << "seed " << seed;
        EXPECT_LE(outcome.lowerBound, optimum) << "seed " << seed;
        EXPECT_EQ(outcome.proven, outcome.lowerBound == outcome.cost) << "seed " << seed;
    }
}

TEST(CostAwareHeuristic, UnitCostsKeepLCMC) {
    SolveLimits limits;
    limits.costAware = true;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const CovMatrix m = test::randomCovMatrix(seed, 20, 30, 0.1, 1);
        unsigned state = seed;
        const RandomSource first = [&state] { return static_cast<int>((state = state * 1103515245u + 12345u) >> 16 & 0x7fff); };
        const std::vector<std::int32_t> lcmc = SolveCovering(m, 0, first);
        state = seed;
        EXPECT_EQ(SolveCoveringWithin(m, 0, limits, first).columns, lcmc) << "seed " << seed;
    }
}

TEST(CostAwareHeuristic, TakesTheCheapestColumnPerNewRow) {
    // Column 0 covers all three rows at 10; columns 1-3 one row each at 1.
    const CovMatrix m = test::makeCovMatrix({"1100", "1010", "1001"}, {10, 1, 1, 1});
    EXPECT_EQ(WeightedGreedyCover(m), (std::vector<std::int32_t>{1, 2, 3}));
}

// The greedy with row prices against a recomputation from scratch at every
// pick: a column's price is its own plus the prices of its open rows already
// covered; the lowest score wins, the lower column on a tie; then redundant
// columns go, costliest first. Integral prices keep both sums exact.
TEST(GreedyCover, RisingPricesMatchARecomputedGreedy) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const CovMatrix m = test::randomCovMatrix(seed, 12 + seed % 9, 20 + seed % 11, 0.2, 30);
        const std::uint32_t rows = m.rows(), columns = m.columns();
        std::vector<double> price(columns), rowPrice(rows);
        std::vector<std::uint8_t> open(rows, 1), usable(columns, 1);
        for (std::uint32_t j = 0; j < columns; ++j) price[j] = static_cast<double>(m.costs[j]) - (seed * 7 + j * 13) % 40;
        for (std::uint32_t i = 0; i < rows; ++i) rowPrice[i] = (seed + i * 5) % 9;
        open[seed % rows] = 0;

        std::vector<std::uint8_t> covered(rows, 0);
        std::vector<std::int32_t> expected;
        for (;;) {
            std::int32_t pick = -1;
            double pickScore = 0;
            for (std::uint32_t j = 0; j < columns; ++j) {
                double p = price[j];
                std::int32_t k = 0;
                for (std::uint32_t i = 0; i < rows; ++i) {
                    if (!m.covers(i, j) || open[i] == 0) continue;
                    if (covered[i] != 0) p += rowPrice[i];
                    else ++k;
                }
                if (k == 0) continue;
                const double score = p > 0 ? p / k : p * k;
                if (pick < 0 || score < pickScore) {
                    pick = static_cast<std::int32_t>(j);
                    pickScore = score;
                }
            }
            if (pick < 0) break;
            expected.push_back(pick);
            for (std::uint32_t i = 0; i < rows; ++i)
                if (m.covers(i, static_cast<std::uint32_t>(pick))) covered[i] = 1;
        }
        std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
            return m.costs[static_cast<std::size_t>(a)] != m.costs[static_cast<std::size_t>(b)]
                       ? m.costs[static_cast<std::size_t>(a)] > m.costs[static_cast<std::size_t>(b)]
                       : a < b;
        });
        for (std::size_t at = 0; at < expected.size();) {
            std::vector<std::int32_t> without = expected;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(at));
            bool still = true;
            for (std::uint32_t i = 0; i < rows && still; ++i) {
                if (open[i] == 0) continue;
                bool hit = false;
                for (const std::int32_t c : without) hit = hit || m.covers(i, static_cast<std::uint32_t>(c));
                still = hit;
            }
            if (still) expected = without;
            else ++at;
        }

        GreedyCover greedy;
        std::vector<std::int32_t> cover;
        const std::int64_t cost = greedy.Run(m, open, usable, price, cover, rowPrice);
        EXPECT_EQ(cover, expected) << "seed " << seed;
        EXPECT_EQ(cost, test::costOf(m, expected)) << "seed " << seed;
    }
}

}  // namespace
}  // namespace kaon
