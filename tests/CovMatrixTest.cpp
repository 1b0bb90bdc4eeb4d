/*
 * Checks that a CovMatrix holds one 0-1 table consistently, whether read by rows, by columns or
 * cell by cell. Small random tables, drawn from fixed seeds so that a failure repeats, go through
 * CovMatrixBuilder and through the constructor that takes column starts and row ids. expectEntries
 * then compares the outcome with a dense table, while a matrix built with column lists only is
 * compared with the full one it was copied from.
 */
#include "Covering/CovMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace kaon {
namespace {

using Ids = std::vector<std::uint32_t>;

// Copies the ids into a vector, since std::span has no operator== for EXPECT_EQ to use.
Ids idsOf(std::span<const std::uint32_t> s) { return Ids(s.begin(), s.end()); }

// Both views of the matrix against a dense table of the same entries.
void expectEntries(const CovMatrix& m, const std::vector<std::vector<bool>>& dense) {
    std::size_t count = 0;
    // The loops index dense by the matrix's own shape, so dense must have at least that many rows
    // and columns.
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        Ids expected;
        for (std::uint32_t c = 0; c < m.columns(); ++c)
            if (dense[r][c]) expected.push_back(c);
        EXPECT_EQ(idsOf(m.columnsOf(r)), expected) << "row " << r;
        count += expected.size();
        for (std::uint32_t c = 0; c < m.columns(); ++c) EXPECT_EQ(m.covers(r, c), dense[r][c]);
    }
    for (std::uint32_t c = 0; c < m.columns(); ++c) {
        Ids expected;
        for (std::uint32_t r = 0; r < m.rows(); ++r)
            if (dense[r][c]) expected.push_back(r);
        EXPECT_EQ(idsOf(m.rowsOf(c)), expected) << "column " << c;
    }
    // The count comes from the dense table, so a pair set twice must count as one entry.
    EXPECT_EQ(m.entries(), count);
    EXPECT_EQ(m.costs, std::vector<std::int32_t>(m.columns(), 1));
}

TEST(CovMatrix, BuiltEitherWayHoldsTheSameEntriesInBothViews) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        // n must not be zero: rows and columns can each come out as 0, and the loop below then
        // draws nothing.
        const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(gen() % n); };
        const std::uint32_t rows = below(12);
        const std::uint32_t columns = below(12);
        std::vector<std::vector<bool>> dense(rows, std::vector<bool>(columns, false));
        CovMatrixBuilder builder(rows, columns);
        // Entries in random order, some twice.
        for (std::uint32_t k = 0; rows > 0 && columns > 0 && k < rows * columns / 2; ++k) {
            const std::uint32_t r = below(rows);
            const std::uint32_t c = below(columns);
            dense[r][c] = true;
            builder.set(r, c);
        }
        expectEntries(builder.build(), dense);

        // Column c owns ids[start[c]] up to, but not including, ids[start[c + 1]], hence the
        // leading 0. Columns with rows {0, 2}, {} and {1} give ids 0, 2, 1 and start 0, 2, 2, 3.
        Ids start{0};
        Ids ids;
        for (std::uint32_t c = 0; c < columns; ++c) {
            for (std::uint32_t r = 0; r < rows; ++r)
                if (dense[r][c]) ids.push_back(r);
            start.push_back(static_cast<std::uint32_t>(ids.size()));
        }
        expectEntries(CovMatrix(rows, start, ids), dense);
    }
}

TEST(CovMatrix, ColumnListsOnlyKeepTheColumnsWithoutRowLists) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        const auto rows = static_cast<std::uint32_t>(gen() % 12);
        const auto columns = static_cast<std::uint32_t>(gen() % 12);
        CovMatrixBuilder builder(rows, columns);
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t c = 0; c < columns; ++c) {
                if (gen() % 3 == 0) builder.set(r, c);
            }
        }
        const CovMatrix full = builder.build();
        const Ids starts = idsOf(full.columnStarts());
        Ids ids;
        // Appending the lists in column order puts each id where the copied starts expect it.
        for (std::uint32_t c = 0; c < columns; ++c) ids.insert(ids.end(), full.rowsOf(c).begin(), full.rowsOf(c).end());
        const CovMatrix bare(rows, starts, ids, CovMatrix::ColumnListsOnly{});
        EXPECT_TRUE(full.hasRowLists());
        EXPECT_FALSE(bare.hasRowLists());
        EXPECT_EQ(bare.rows(), rows);
        EXPECT_EQ(bare.columns(), columns);
        EXPECT_EQ(bare.entries(), full.entries());
        EXPECT_EQ(bare.costs, full.costs);
        // expectEntries would read columnsOf, so this matrix without row lists is compared through
        // its columns alone.
        for (std::uint32_t c = 0; c < columns; ++c) EXPECT_TRUE(std::ranges::equal(bare.rowsOf(c), full.rowsOf(c)));
    }
}

TEST(CovMatrix, AnEmptyShapeHasNoEntries) {
    const CovMatrix m(3, 2);
    EXPECT_EQ(m.rows(), 3u);
    EXPECT_EQ(m.columns(), 2u);
    expectEntries(m, {{false, false}, {false, false}, {false, false}});
    EXPECT_EQ(CovMatrix().entries(), 0u);
}

}  // namespace
}  // namespace kaon
