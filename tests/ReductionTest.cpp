#include "Covering/Reduction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kaon {
namespace {

using Set = std::vector<bool>;

bool contains(const Set& a, const Set& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (b[i] && !a[i]) return false;
    return true;
}

std::vector<Set> randomSets(std::mt19937& gen, std::size_t n, std::size_t universe, bool nonEmpty) {
    const auto percent = gen() % 60 + 5;
    std::vector<Set> sets(n, Set(universe));
    for (Set& s : sets) {
        for (std::size_t e = 0; e < universe; ++e) s[e] = gen() % 100 < percent;
        if (nonEmpty && universe > 0) s[gen() % universe] = true;
    }
    return sets;
}

void fill(SubsetTable& table, const std::vector<Set>& sets, std::size_t universe) {
    table.reset(sets.size(), universe);
    for (std::size_t s = 0; s < sets.size(); ++s)
        for (std::size_t e = 0; e < universe; ++e)
            if (sets[s][e]) table.add(s, e);
    table.seal();
}

// Column dominance as a pairwise walk over the list: each column still
// there, in order, drops every other column still there whose rows it
// covers at no greater cost.
std::vector<std::uint8_t> columnWalk(const std::vector<Set>& columns, const std::vector<int>& cost) {
    std::vector<std::uint8_t> dead(columns.size(), 0);
    for (std::size_t a = 0; a < columns.size(); ++a) {
        if (dead[a]) continue;
        for (std::size_t b = 0; b < columns.size(); ++b)
            if (b != a && !dead[b] && contains(columns[a], columns[b]) && cost[b] >= cost[a]) dead[b] = 1;
    }
    return dead;
}

// Row dominance and essentials as one pass over the rows in order: a row
// still there drops every other row holding all its columns, and takes its
// column when it has only one.
void rowWalk(const std::vector<Set>& rows, std::vector<std::uint8_t>& dead, std::vector<std::uint32_t>& essentials) {
    dead.assign(rows.size(), 0);
    essentials.clear();
    for (std::size_t p = 0; p < rows.size(); ++p) {
        if (dead[p]) continue;
        for (std::size_t t = 0; t < rows.size(); ++t)
            if (t != p && !dead[t] && contains(rows[t], rows[p])) dead[t] = 1;
        std::size_t count = 0, only = 0;
        for (std::size_t c = 0; c < rows[p].size(); ++c)
            if (rows[p][c]) {
                ++count;
                only = c;
            }
        if (count == 1) essentials.push_back(static_cast<std::uint32_t>(only));
    }
}

TEST(Reduction, DominatedColumnsAreThoseThePairwiseWalkDrops) {
    std::mt19937 gen(11);
    SubsetTable table;
    std::vector<std::uint8_t> dead;
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::size_t n = gen() % 40 + 1;
        // Small universes give many equal and nested columns; large ones
        // spread them over several words.
        const std::size_t rows = trial % 2 ? gen() % 6 + 1 : gen() % 200 + 1;
        const std::vector<Set> columns = randomSets(gen, n, rows, true);
        std::vector<int> cost(n);
        for (int& c : cost) c = trial % 3 == 0 ? 1 : static_cast<int>(gen() % 4);
        fill(table, columns, rows);
        EXPECT_TRUE(MarkDominatedColumns(
            table, dead, [&](std::uint32_t k) { return cost[k]; }, [] { return false; }));
        EXPECT_EQ(dead, columnWalk(columns, cost));
        if (trial % 3 == 0) {
            MarkDominatedColumns(table, dead);
            EXPECT_EQ(dead, columnWalk(columns, cost));
        }
    }
}

TEST(Reduction, DominatedRowsAndEssentialsAreThoseOfOnePassOverTheRows) {
    std::mt19937 gen(12);
    SubsetTable table;
    std::vector<std::uint8_t> dead, expectedDead;
    std::vector<std::uint32_t> essentials, expectedEssentials;
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::size_t n = gen() % 40 + 1;
        const std::size_t columns = trial % 2 ? gen() % 6 + 1 : gen() % 200 + 1;
        std::vector<Set> rows = randomSets(gen, n, columns, true);
        // Rows of one column make essentials.
        for (Set& r : rows) {
            if (gen() % 4 != 0) continue;
            r.assign(columns, false);
            r[gen() % columns] = true;
        }
        fill(table, rows, columns);
        MarkDominatedRows(table, dead);
        EssentialColumns(table, dead, essentials);
        rowWalk(rows, expectedDead, expectedEssentials);
        EXPECT_EQ(dead, expectedDead);
        EXPECT_EQ(essentials, expectedEssentials);
    }
}

TEST(Reduction, EqualColumnsKeepTheFirstOfTheCheapest) {
    SubsetTable table;
    // Columns 0, 1, 2 cover the same rows at costs 2, 1, 1; column 3 covers
    // fewer rows at a lower cost, column 4 more at a higher one.
    const std::vector<Set> columns = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    const std::vector<int> cost = {2, 1, 1, 0, 5};
    fill(table, columns, 3);
    std::vector<std::uint8_t> dead;
    MarkDominatedColumns(
        table, dead, [&](std::uint32_t k) { return cost[k]; }, [] { return false; });
    EXPECT_EQ(dead, (std::vector<std::uint8_t>{1, 0, 1, 0, 0}));
    // At equal costs the widest column drops the others.
    MarkDominatedColumns(table, dead);
    EXPECT_EQ(dead, (std::vector<std::uint8_t>{1, 1, 1, 1, 0}));
}

TEST(Reduction, AStoppedPassDropsOnlyDominatedColumns) {
    SubsetTable table;
    const std::vector<Set> columns = {{1, 0}, {1, 1}, {1, 0}};
    fill(table, columns, 2);
    std::vector<std::uint8_t> dead;
    EXPECT_FALSE(MarkDominatedColumns(
        table, dead, [](std::uint32_t) { return 1; }, [] { return true; }));
    EXPECT_EQ(dead, (std::vector<std::uint8_t>{0, 0, 0}));
}

}  // namespace
}  // namespace kaon
