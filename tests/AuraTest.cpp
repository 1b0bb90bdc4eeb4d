#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Covering/Aura.h"
#include "Covering/ORLibrary.h"
#include "Covering/Solvers.h"
#include "Kernel/Exceptions.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using Columns = std::vector<std::int32_t>;

// One string per row, '1' where the column covers the row; costs default to 1.
CovMatrix makeMatrix(const std::vector<std::string>& rows, const std::vector<std::int32_t>& costs = {}) {
    const auto columns = static_cast<std::uint32_t>(rows.empty() ? costs.size() : rows[0].size());
    CovMatrixBuilder entries(static_cast<std::uint32_t>(rows.size()), columns);
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
        for (std::uint32_t c = 0; c < columns; ++c)
            if (rows[r][c] == '1') entries.set(r, c);
    }
    CovMatrix m = entries.build();
    if (!costs.empty()) m.costs = costs;
    return m;
}

std::int64_t costOf(const CovMatrix& m, const Columns& cols) {
    std::int64_t total = 0;
    for (std::int32_t c : cols) total += m.costs[static_cast<std::uint32_t>(c)];
    return total;
}

// Every row covered, no column twice, every number in range.
void expectCover(const CovMatrix& m, const Columns& cols) {
    EXPECT_EQ(std::set<std::int32_t>(cols.begin(), cols.end()).size(), cols.size());
    for (std::int32_t c : cols) ASSERT_TRUE(c >= 0 && static_cast<std::uint32_t>(c) < m.columns());
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        EXPECT_TRUE(std::any_of(cols.begin(), cols.end(), [&](std::int32_t c) {
            return m.covers(r, static_cast<std::uint32_t>(c));
        })) << "row " << r << " uncovered";
    }
}

// The least cost over every subset of the columns.
std::int64_t bruteForceMinimum(const CovMatrix& m) {
    std::vector<std::uint32_t> rowMask(m.rows(), 0);
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        for (std::uint32_t c = 0; c < m.columns(); ++c) {
            if (m.covers(r, c)) rowMask[r] |= 1u << c;
        }
    }
    std::int64_t best = -1;
    for (std::uint32_t set = 0; set < (1u << m.columns()); ++set) {
        if (!std::all_of(rowMask.begin(), rowMask.end(), [&](std::uint32_t mask) { return (mask & set) != 0; })) continue;
        std::int64_t total = 0;
        for (std::uint32_t c = 0; c < m.columns(); ++c) {
            if ((set >> c) & 1u) total += m.costs[c];
        }
        if (best < 0 || total < best) best = total;
    }
    return best;
}

Columns solveAura(const CovMatrix& m, std::int64_t gap) {
    Aura aura(m);
    aura.setPartitionGap(gap);
    return aura.Solve();
}

// A random problem in which every row has a column; the same seed gives the same problem.
CovMatrix randomMatrix(std::mt19937& rng, std::uint32_t rows, std::uint32_t columns, unsigned permille,
                       std::int32_t maxCost) {
    CovMatrixBuilder entries(rows, columns);
    for (std::uint32_t r = 0; r < rows; ++r) {
        bool any = false;
        for (std::uint32_t c = 0; c < columns; ++c) {
            if (rng() % 1000 >= permille) continue;
            entries.set(r, c);
            any = true;
        }
        if (!any) entries.set(r, static_cast<std::uint32_t>(rng() % columns));
    }
    CovMatrix m = entries.build();
    for (auto& c : m.costs) c = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(maxCost));
    return m;
}

constexpr std::int64_t kNoPartition = 0;
constexpr std::int64_t kAlwaysPartition = std::int64_t{1} << 40;

TEST(Aura, OnlyEssentialsInOrderOfTheirFirstRow) {
    const CovMatrix m = makeMatrix({"0010", "1000", "0010", "0001", "1000"});
    Aura aura(m);
    EXPECT_EQ(aura.Solve(), (Columns{2, 0, 3}));
    EXPECT_EQ(aura.stats().nodes, 1u);
}

TEST(Aura, IdenticalColumnsKeepTheHigherNumber) {
    const CovMatrix m = makeMatrix({"1101", "1110", "0011"});
    Aura aura(m);
    const AuraReduced reduced = aura.Reduce();
    EXPECT_EQ(reduced.columns, (Columns{3, 2, 1}));
    EXPECT_TRUE(reduced.essentials.empty());
}

TEST(Aura, IdenticalRowsKeepTheFirst) {
    const CovMatrix m = makeMatrix({"110", "011", "110", "101"});
    Aura aura(m);
    const AuraReduced reduced = aura.Reduce();
    EXPECT_EQ(reduced.rows, (Columns{0, 1, 3}));
    EXPECT_EQ(reduced.columns, (Columns{2, 1, 0}));
}

TEST(Aura, DominatedColumnGoesUnlessCheaper) {
    // Column 1's rows lie inside column 0's: it goes when it costs as much;
    // a cheaper one stays, and the cover uses it.
    EXPECT_EQ(solveAura(makeMatrix({"11", "10"}, {2, 2}), kNoPartition), (Columns{0}));
    const CovMatrix cheap = makeMatrix({"110", "101", "011"}, {3, 1, 1});
    EXPECT_EQ(costOf(cheap, solveAura(cheap, kNoPartition)), 2);
}

TEST(Aura, ThreeRowCycleTakesColumnTwoThenOne) {
    const CovMatrix m = makeMatrix({"101", "110", "011"});
    EXPECT_EQ(solveAura(m, kNoPartition), (Columns{2, 1}));
    const Columns partitioned = solveAura(m, kAlwaysPartition);
    expectCover(m, partitioned);
    EXPECT_EQ(costOf(m, partitioned), 2);
}

TEST(Aura, TiesGoToTheHigherColumnNumber) {
    // Two disjoint cycles: every cover of cost 4 is optimal; branching ties
    // take the first column in list order, the highest number.
    const CovMatrix m = makeMatrix({"101000", "110000", "011000", "000101", "000110", "000011"});
    EXPECT_EQ(solveAura(m, kNoPartition), (Columns{5, 4, 2, 1}));
}

TEST(Aura, EmptyMatrixGivesEmptyList) {
    EXPECT_TRUE(solveAura(CovMatrix(0, 0), kNoPartition).empty());
    EXPECT_TRUE(solveAura(CovMatrix(0, 3), kNoPartition).empty());
    EXPECT_TRUE(SolveCovering(CovMatrix(0, 0), 1).empty());
}

TEST(Aura, RowsWithoutColumnsFail) {
    const std::string message = "Runtime Exception: Aura::Solve: Something's wrong. Some rows are not covered.";
    for (const CovMatrix& m : {CovMatrix(2, 0), makeMatrix({"10", "00", "01"})}) {
        try {
            SolveCovering(m, 1);
            ADD_FAILURE() << "no error for " << m.rows() << "x" << m.columns();
        } catch (const RuntimeException& e) {
            EXPECT_EQ(e.getMessage(), message);
        }
    }
}

TEST(Aura, NegativeCostFails) {
    try {
        solveAura(makeMatrix({"11"}, {1, -1}), kNoPartition);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.getMessage(), "Runtime Exception: Aura::Solve: Negative column cost");
    }
}

TEST(Aura, ZeroCostColumnsAreFree) {
    const CovMatrix m = makeMatrix({"110", "011", "101"}, {0, 0, 5});
    EXPECT_EQ(costOf(m, solveAura(m, kNoPartition)), 0);
}

// An exhausted time limit stops the search after its first cover: still a
// cover, though not always the least.
TEST(Aura, TimeLimitStillGivesACover) {
    std::mt19937 rng(7);
    const CovMatrix m = randomMatrix(rng, 40, 60, 80, 9);
    Aura aura(m);
    aura.setTimeCheck(true);
    aura.setTimeLimit(0);
    const Columns cols = aura.Solve();
    expectCover(m, cols);
    EXPECT_TRUE(aura.stats().stoppedByTimeLimit);
    EXPECT_GE(costOf(m, cols), costOf(m, solveAura(m, kNoPartition)));

    Aura unlimited(m);
    unlimited.setTimeCheck(true);
    unlimited.setTimeLimit(1e9);
    Aura unchecked(m);
    EXPECT_EQ(unlimited.Solve(), unchecked.Solve());
    EXPECT_FALSE(unlimited.stats().stoppedByTimeLimit);
}

// The partition search's row rule with general costs: a row can be covered by
// the chosen candidate of a block whose cheapest cost is below the gap (here
// column 1, in row 0's block, covers row 2 at no extra cost), so a rule that
// counted only the blocks whose cheapest cost reaches the gap would prune the
// optimum {1, 3}.
TEST(Aura, PartitionSearchKeepsCheapBlocksForARow) {
    const CovMatrix m = makeMatrix({"1100", "1011", "0110"}, {4, 1, 4, 2});
    for (std::int64_t gap : {kNoPartition, std::int64_t{2}, kAlwaysPartition}) {
        const Columns cols = solveAura(m, gap);
        expectCover(m, cols);
        EXPECT_EQ(costOf(m, cols), 3) << "gap " << gap;
    }
}

struct Shape {
    std::uint32_t maxRows, maxColumns;
    unsigned permille;
    std::int32_t maxCost;
};

// Against exhaustive search, with and without the partition search.
TEST(Aura, MatchesExhaustiveSearch) {
    const Shape shapes[] = {{6, 8, 400, 1}, {12, 16, 150, 1}, {12, 16, 250, 9}, {10, 14, 450, 4}, {16, 16, 120, 20}};
    for (const Shape& shape : shapes) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            std::mt19937 rng(seed * 7919 + shape.maxColumns);
            const std::uint32_t rows = 1 + static_cast<std::uint32_t>(rng() % shape.maxRows);
            const std::uint32_t columns = 1 + static_cast<std::uint32_t>(rng() % shape.maxColumns);
            const CovMatrix m = randomMatrix(rng, rows, columns, shape.permille, shape.maxCost);
            const std::int64_t least = bruteForceMinimum(m);
            for (std::int64_t gap : {kNoPartition, std::int64_t{2}, kAlwaysPartition}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(rows) + "x" +
                             std::to_string(columns) + ", max cost " + std::to_string(shape.maxCost) + ", gap " +
                             std::to_string(gap));
                const Columns cols = solveAura(m, gap);
                expectCover(m, cols);
                EXPECT_EQ(costOf(m, cols), least);
            }
        }
    }
}

// The problem as an integer program in CPLEX LP form, variables x1..xn.
std::string lpText(const CovMatrix& m) {
    std::ostringstream lp;
    lp << "Minimize\n obj:";
    for (std::uint32_t c = 0; c < m.columns(); ++c) lp << (c % 8 == 0 ? "\n" : "") << (c == 0 ? " " : " + ") << m.costs[c] << " x" << c + 1;
    lp << "\nSubject To\n";
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        lp << " r" << r + 1 << ":";
        bool first = true;
        for (std::uint32_t c = 0; c < m.columns(); ++c) {
            if (!m.covers(r, c)) continue;
            lp << (first ? " x" : " + x") << c + 1;
            first = false;
        }
        lp << " >= 1\n";
    }
    lp << "Binaries\n";
    for (std::uint32_t c = 0; c < m.columns(); ++c) lp << " x" << c + 1 << (c % 16 == 15 ? "\n" : "");
    lp << "\nEnd\n";
    return lp.str();
}

// Against the optima that CBC proves for problems of a few hundred rows and
// columns (about 1 % of the entries set, costs 1 to 20).
TEST(Aura, MatchesCbcOnLargerProblems) {
    if (std::system("command -v cbc > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cbc is not on PATH (Debian package coinor-cbc): the comparison with its proven optima did not run";
    }
    const test::TempDir dir;
    for (std::uint32_t seed : {1u, 5u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed * 1000 + 6);
        const unsigned permille = 8 + static_cast<unsigned>(rng() % 5);
        const CovMatrix m = randomMatrix(rng, 200, 300, permille, 20);
        const std::string name = "p" + std::to_string(seed);
        std::ofstream(dir.path() / (name + ".lp")) << lpText(m);
        const std::string command = "cd '" + dir.path().string() + "' && cbc " + name + ".lp solve solu " + name +
                                    ".sol > " + name + ".log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(dir.path() / (name + ".log"));
        std::istringstream sol(test::readFile(dir.path() / (name + ".sol")));
        std::string status;
        sol >> status;
        ASSERT_EQ(status, "Optimal") << test::readFile(dir.path() / (name + ".log"));
        std::string word;
        while (sol >> word && word != "value") {
        }
        double optimum = -1;
        sol >> optimum;
        const Columns cols = SolveCovering(m, 1);
        expectCover(m, cols);
        EXPECT_EQ(costOf(m, cols), static_cast<std::int64_t>(optimum + 0.5));
    }
}

}  // namespace
}  // namespace kaon
