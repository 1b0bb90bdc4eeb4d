/*
 * Tests a greedy covering heuristic that picks columns of a 0/1 matrix until each row is covered.
 * Results are held against hand-worked cases, against the true minimum found by brute force, and
 * against a plain reference that follows the same rules with linked lists. The work runs in a
 * fixed order: essential columns, then dominated columns, then one selection at a time, and in the
 * reference only selection draws a random value. Draws come from an injected source, so solvers
 * fed equal sequences must agree on solution, error text and number of draws. The later tests
 * apply the same comparison to solving in place and to matrices with 16-bit ids.
 */
#include "Covering/HeurCover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"

namespace kaon {
namespace {

using Columns = std::vector<std::int32_t>;

// One string per row, one character per column: '1' where the column covers the row.
CovMatrix matrixOf(std::uint32_t columns, const std::vector<std::string>& rows) {
    // The column count is passed separately because an empty list of rows has no string to take it
    // from. Each string needs at least that many characters.
    CovMatrixBuilder entries(static_cast<std::uint32_t>(rows.size()), columns);
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
        for (std::uint32_t c = 0; c < columns; ++c)
            if (rows[r][c] == '1') entries.set(r, c);
    }
    return entries.build();
}

// A fixed sequence of generator values, repeated; counts the draws.
struct Sequence {
    // Must not be empty, since the draw index is taken modulo its size.
    std::vector<int> values;
    int draws = 0;
    // The returned function holds a pointer to this object, so draws made by a solver show up in
    // the counter here. The object must outlive the solver and stay where it is.
    RandomSource source() {
        return [this] { return values[static_cast<std::size_t>(draws++) % values.size()]; };
    }
};

// Solves with a source that yields 0 and returns the text of the exception, or an empty string
// when a solution was found.
std::string messageOf(const CovMatrix& m) {
    try {
        HeurCover(m, [] { return 0; }).Solve();
    } catch (const CException& e) {
        return e.getMessage();
    }
    return "";
}

// The heuristic as written: linked lists, dense probes, a recount at every step.
class ReferenceLCMC {
public:
    // Both lists start in ascending order and are only ever erased from, so they stay ascending.
    // Tie-breaking and the order of the solution depend on that.
    ReferenceLCMC(const CovMatrix& m, RandomSource r) : matrix(m), random(std::move(r)) {
        for (std::uint32_t i = 0; i < m.rows(); ++i) rows.push_back(i);
        for (std::uint32_t c = 0; c < m.columns(); ++c) cols.push_back(c);
    }

    Columns Solve() {
        Reduce();
        return Finish();
    }
    // Essentials go first so that dominance compares columns on the rows still open. With rows
    // 1000, 0110 and 0101, column 0 is taken for the first row; on the other two, column 1 then
    // contains columns 2 and 3, which are dropped.
    void Reduce() {
        essentials();
        dominance();
    }
    // Ends because each selected column covers at least one remaining row. Essentials has made
    // sure that every row has a column, and dominance removes a column only if another one covers
    // the same remaining rows.
    Columns Finish() {
        while (!rows.empty()) select();
        return solution;
    }
    std::size_t remainingColumns() const { return cols.size(); }

private:
    bool covers(std::uint32_t c, std::uint32_t r) const { return matrix.covers(r, c); }

    // Moves a column into the solution. The rows it covers leave the list too, so later counts and
    // comparisons see uncovered rows only.
    void take(std::uint32_t c) {
        solution.push_back(static_cast<std::int32_t>(c));
        rows.remove_if([&](std::uint32_t r) { return covers(c, r); });
        cols.remove(c);
    }

    void essentials() {
        if (rows.empty()) return;
        // Tested ahead of the row loop, because with no columns the first row would raise the
        // other message.
        if (cols.empty()) throw RuntimeException("HeurCover::Essentials: Something's wrong. Some rows are not covered.");
        // Gathered over all rows before any column is taken. Rows 10 and 10 both name column 0,
        // and the set keeps it once.
        std::set<std::uint32_t> essential;
        for (const std::uint32_t r : rows) {
            std::vector<std::uint32_t> by;
            for (const std::uint32_t c : cols) {
                if (covers(c, r)) by.push_back(c);
            }
            // Thrown before any column is taken, so the solution is still empty at this point.
            if (by.empty()) throw RuntimeException("Cover::Essentials:: A row that cannot be coverered found");
            if (by.size() == 1) essential.insert(by[0]);
        }
        // A copy, since take() erases from the list being walked. Walking in column order rather
        // than row order is what makes rows 001, 100, 001 give 0, 2 although column 2 is found
        // first.
        const std::list<std::uint32_t> walk = cols;
        for (const std::uint32_t c : walk) {
            if (essential.count(c)) take(c);
        }
    }

    void dominance() {
        if (rows.empty()) return;
        // A lone column needs no choice, so it is settled here without a draw. The test is made
        // only on entry: if the pairwise pass below leaves one column, that column is taken by
        // select() and costs one draw.
        if (cols.size() == 1) {
            const std::uint32_t c = cols.front();
            if (std::any_of(rows.begin(), rows.end(), [&](std::uint32_t r) { return covers(c, r); })) {
                take(c);
            } else {
                cols.clear();
            }
            return;
        }
        auto a = cols.begin();
        while (a != cols.end()) {
            bool aRemoved = false;
            auto b = std::next(a);
            while (b != cols.end()) {
                // Both flags are judged on the remaining rows only. A column that covers none of
                // them counts as contained in any other.
                bool bHasA = true;
                bool aHasB = true;
                for (const std::uint32_t r : rows) {
                    if (covers(*a, r) && !covers(*b, r)) bHasA = false;
                    if (covers(*b, r) && !covers(*a, r)) aHasB = false;
                }
                // Tested before the opposite case so that of two equal columns, where both flags
                // hold, the later one goes. Erasing from a std::list leaves the other iterators
                // valid, so the outer one can go on.
                if (aHasB) {
                    b = cols.erase(b);
                } else if (bHasA) {
                    // The erase already yields the next column, so the flag keeps the outer loop
                    // from advancing again and skipping one.
                    a = cols.erase(a);
                    aRemoved = true;
                    break;
                } else {
                    ++b;
                }
            }
            if (!aRemoved) ++a;
        }
    }

    void select() {
        // Indexed by original column and row ids, not by position in the shrinking lists, hence
        // sized by the full matrix.
        std::vector<std::uint32_t> colC(matrix.columns(), 0), rowC(matrix.rows(), 0);
        for (const std::uint32_t r : rows) {
            for (const std::uint32_t c : cols) {
                if (covers(c, r)) ++colC[c], ++rowC[r];
            }
        }
        std::vector<std::uint32_t> candidates;
        std::uint32_t best = 0;
        for (const std::uint32_t c : cols) {
            // A higher count restarts the list and an equal one extends it, so the candidates end
            // up in column order.
            if (colC[c] > best) {
                best = colC[c];
                candidates = {c};
            } else if (colC[c] == best) {
                candidates.push_back(c);
            }
        }
        // Holds one entry per pair of a candidate and a covered row whose count equals the least
        // seen. A column that covers several such rows is listed several times and is drawn that
        // much more often.
        std::vector<std::uint32_t> weighted;
        std::uint32_t least = ~0u;
        for (const std::uint32_t c : candidates) {
            for (const std::uint32_t r : rows) {
                if (!covers(c, r)) continue;
                if (rowC[r] < least) {
                    least = rowC[r];
                    // A rarer row discards all entries so far, including those of earlier
                    // candidates.
                    weighted = {c};
                } else if (rowC[r] == least) {
                    weighted.push_back(c);
                }
            }
        }
        // The cast keeps a negative value from giving a negative remainder. One value is drawn
        // even if the list has a single entry, and the draw counts compared in the tests include
        // it.
        take(weighted[static_cast<unsigned>(random()) % weighted.size()]);
    }

    // A reference, so the matrix must outlive this object.
    const CovMatrix& matrix;
    RandomSource random;
    std::list<std::uint32_t> rows, cols;
    Columns solution;
};

// An empty solution passes only for a matrix without rows.
bool coversAll(const CovMatrix& m, const Columns& s) {
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        if (std::none_of(s.begin(), s.end(), [&](std::int32_t c) { return m.covers(r, static_cast<std::uint32_t>(c)); })) {
            return false;
        }
    }
    return true;
}

// Tries every subset of columns as a bit mask, so the cost doubles with each column and the shift
// needs fewer than 32 of them. Returns the column count plus one if no subset covers all rows.
std::size_t minimumCoverSize(const CovMatrix& m) {
    std::size_t best = m.columns() + 1;
    for (std::uint32_t mask = 0; mask < (1u << m.columns()); ++mask) {
        Columns s;
        for (std::uint32_t c = 0; c < m.columns(); ++c) {
            if (mask >> c & 1) s.push_back(static_cast<std::int32_t>(c));
        }
        if (s.size() < best && coversAll(m, s)) best = s.size();
    }
    return best;
}

// Makes one draw per cell, row by row, so the matrix depends only on the generator's state and the
// arguments. The range 0 to 99 makes the percentage exact: 15 of 100 values set a cell when it is
// 15.
CovMatrix randomMatrix(std::mt19937& gen, std::uint32_t rows, std::uint32_t columns, unsigned percent) {
    CovMatrixBuilder entries(rows, columns);
    std::uniform_int_distribution<unsigned> pick(0, 99);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c)
            if (pick(gen) < percent) entries.set(r, c);
    }
    return entries.build();
}

struct Case {
    const char* name;
    std::uint32_t columns;
    std::vector<std::string> rows;
    // In the order the columns are taken, which the comparison checks as well.
    Columns expected;
    int draws;
};

TEST(HeurCover, SolvesTheSmallCases) {
    const std::vector<Case> cases = {
        {"no rows", 3, {}, {}, 0},
        {"only essentials, in column order", 3, {"001", "100", "001"}, {0, 2}, 0},
        {"an essential column for two rows is taken once", 2, {"10", "10", "01"}, {0, 1}, 0},
        {"of two equal columns the later goes", 2, {"11", "11"}, {0}, 1},
        {"a strictly dominated column goes first", 3, {"110", "011"}, {1}, 1},
        {"the rest after the essentials", 4, {"1000", "0110", "0101"}, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CovMatrix m = matrixOf(c.columns, c.rows);
        // The values themselves don't matter here: in each case that draws, the reduction leaves
        // one column, so every entry of the list names it. For rows 110 and 011 the list is 1, 1,
        // and 5 modulo 2 picks the second entry, again column 1.
        Sequence seq{{5, 7, 11}};
        EXPECT_EQ(HeurCover(m, seq.source()).Solve(), c.expected);
        EXPECT_EQ(seq.draws, c.draws);
    }
}

TEST(HeurCover, DominanceIgnoresCosts) {
    CovMatrix m = matrixOf(3, {"110", "011"});
    // Columns 0 and 2 together would cost 2 against 50 for column 1, yet column 1 contains both
    // and is still the one kept.
    m.costs = {1, 50, 1};
    EXPECT_EQ(HeurCover(m, [] { return 0; }).Solve(), Columns{1});
}

TEST(HeurCover, ReportsUncoverableRows) {
    // Two rows and no columns: the missing columns are reported, not the first uncoverable row.
    EXPECT_EQ(messageOf(CovMatrix(2, 0)),
              "Runtime Exception: HeurCover::Essentials: Something's wrong. Some rows are not covered.");
    EXPECT_EQ(messageOf(matrixOf(2, {"10", "00", "01"})),
              "Runtime Exception: Cover::Essentials:: A row that cannot be coverered found");
}

TEST(HeurCover, SingleColumnAfterEssentialsIsTakenWithoutDraw) {
    // Shared by both blocks and checked once at the end, so neither of them may draw.
    int draws = 0;
    const RandomSource counting = [&] { return ++draws; };
    {
        const CovMatrix m = matrixOf(1, {"1", "1"});
        HeurCover h(m, counting);
        // Called without Essentials(), which would take the column itself, as it is the only one
        // for both rows.
        EXPECT_TRUE(h.ColDominanceRemoval());
        EXPECT_EQ(h.solution(), Columns{0});
        EXPECT_EQ(h.remainingRows(), 0u);
        EXPECT_EQ(h.remainingColumns(), 0u);
    }
    {
        // A column that covers no remaining row is dropped, not taken.
        const CovMatrix m = matrixOf(1, {"0"});
        HeurCover h(m, counting);
        EXPECT_TRUE(h.ColDominanceRemoval());
        EXPECT_TRUE(h.solution().empty());
        EXPECT_EQ(h.remainingColumns(), 0u);
        EXPECT_EQ(h.remainingRows(), 1u);
        try {
            // The uncovered row is still there but no column is left, so selection has to report
            // it instead of drawing.
            h.MCLC_SelectColumn();
            ADD_FAILURE() << "no exception";
        } catch (const RuntimeException& e) {
            EXPECT_EQ(e.getMessage(),
                      "Runtime Exception: HeurCover::MCLC_SelectColumn: Something's wrong. Some rows are not covered.");
        }
    }
    EXPECT_EQ(draws, 0);
}

TEST(HeurCover, DrawIsWeightedByLeastCoveredRows) {
    // Columns 0 and 1 cover three rows each, the others two. Column 0 covers
    // two rows covered twice, column 1 one, so the weighted list is 0, 0, 1.
    const CovMatrix m = matrixOf(7, {
                                        "1000010",  // r0: 0, F
                                        "1000001",  // r1: 0, G
                                        "1011100",  // r2: 0, C, D, E
                                        "0100100",  // r3: 1, E
                                        "0110010",  // r4: 1, C, F
                                        "0101001",  // r5: 1, D, G
                                    });
    int firstIsZero = 0;
    for (int v = 0; v < 300; ++v) {
        // The first draw is the value under test, and later ones alternate from 0. No column is
        // essential or dominated in this matrix, so the first draw already decides the first
        // column.
        Sequence seq{{v, 0}};
        const Columns s = HeurCover(m, seq.source()).Solve();
        ASSERT_FALSE(s.empty());
        // The list has three entries, so the remainder modulo 3 is the index: 0 and 1 give column
        // 0, and 2 gives column 1. Over 300 values that makes 200 to 100.
        EXPECT_EQ(s.front(), v % 3 == 2 ? 1 : 0);
        if (s.front() == 0) ++firstIsZero;
    }
    EXPECT_EQ(firstIsZero, 200);
}

TEST(HeurCover, SameSequenceSameSolution) {
    std::mt19937 gen(7);
    for (int trial = 0; trial < 20; ++trial) {
        const CovMatrix m = randomMatrix(gen, 40, 30, 15);
        // Two separate objects with equal values, because a shared one would carry its position
        // over from the first solve into the second.
        Sequence a{{3, 141, 59, 26, 53}};
        Sequence b{{3, 141, 59, 26, 53}};
        try {
            EXPECT_EQ(HeurCover(m, a.source()).Solve(), HeurCover(m, b.source()).Solve());
        } catch (const RuntimeException&) {
            // a random matrix may have an empty row; the property is about solutions
        }
    }
}

TEST(HeurCover, ValidAndNotBelowTheMinimumOnSmallMatrices) {
    std::mt19937 gen(2024);
    // At most ten columns keeps the brute-force minimum to 1024 subsets per trial.
    std::uniform_int_distribution<std::uint32_t> size(1, 10);
    std::uniform_int_distribution<unsigned> density(10, 60);
    int solved = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const std::uint32_t rows = size(gen);
        const std::uint32_t columns = size(gen);
        const CovMatrix m = randomMatrix(gen, rows, columns, density(gen));
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<int> values(8);
        // The shift leaves 31 bits, so the value fits a non-negative int.
        for (int& v : values) v = static_cast<int>(gen() >> 1);
        Sequence seq{values};
        // Worked out from the matrix alone, so the solver's error is checked against an
        // independent answer.
        bool coverable = true;
        for (std::uint32_t r = 0; r < rows; ++r) {
            bool any = false;
            for (std::uint32_t c = 0; c < columns; ++c) any = any || m.covers(r, c);
            coverable = coverable && any;
        }
        if (!coverable) {
            EXPECT_EQ(messageOf(m), "Runtime Exception: Cover::Essentials:: A row that cannot be coverered found");
            continue;
        }
        const Columns s = HeurCover(m, seq.source()).Solve();
        ++solved;
        EXPECT_TRUE(coversAll(m, s));
        // No column may be taken twice.
        EXPECT_EQ(std::set<std::int32_t>(s.begin(), s.end()).size(), s.size());
        for (const std::int32_t c : s) EXPECT_LT(static_cast<std::uint32_t>(c), columns);
        // A heuristic may need more columns than the minimum, but a smaller result would mean that
        // one of the two is wrong.
        EXPECT_GE(s.size(), minimumCoverSize(m));
    }
    // Guards against a run in which nearly all matrices have an empty row and the checks above are
    // hardly reached.
    EXPECT_GT(solved, 100);
}

TEST(HeurCover, SelectsAsTheStepByStepRecount) {
    std::mt19937 gen(99);
    std::uniform_int_distribution<std::uint32_t> size(1, 80);
    std::uniform_int_distribution<unsigned> density(1, 40);
    for (int trial = 0; trial < 300; ++trial) {
        const CovMatrix m = randomMatrix(gen, size(gen), size(gen), density(gen));
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<int> values(13);
        for (int& v : values) v = static_cast<int>(gen() >> 1);
        Sequence fast{values};
        Sequence slow{values};
        HeurCover heuristic(m, fast.source());
        ReferenceLCMC reference(m, slow.source());
        std::string fastError, slowError;
        try {
            // The steps are called one by one rather than through Solve(), so that the number of
            // columns left after the reduction can be compared before any selection.
            heuristic.Essentials();
            heuristic.ColDominanceRemoval();
        } catch (const CException& e) {
            fastError = e.getMessage();
        }
        try {
            reference.Reduce();
        } catch (const CException& e) {
            slowError = e.getMessage();
        }
        ASSERT_EQ(fastError, slowError);
        // Both sides failed with the same text, so there is no solution to compare.
        if (!fastError.empty()) continue;
        EXPECT_EQ(heuristic.remainingColumns(), reference.remainingColumns());
        while (heuristic.remainingRows() > 0) heuristic.MCLC_SelectColumn();
        // Finish() makes the reference's draws, so the counts can be compared only after this
        // line.
        EXPECT_EQ(heuristic.solution(), reference.Finish());
        EXPECT_EQ(fast.draws, slow.draws);
    }
}

TEST(HeurCover, InPlaceSolvesAsOnACopyAndLeavesTheTakenColumnsAsTheyWere) {
    std::mt19937 gen(31);
    std::uniform_int_distribution<std::uint32_t> size(1, 80);
    std::uniform_int_distribution<unsigned> density(1, 40);
    for (int trial = 0; trial < 300; ++trial) {
        CovMatrix m = randomMatrix(gen, size(gen), size(gen), density(gen));
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Copied before anything is solved, because solving in place may reorder the column lists
        // of the matrix it is given.
        const CovMatrix original = m;
        std::vector<int> values(13);
        for (int& v : values) v = static_cast<int>(gen() >> 1);
        Sequence copied{values};
        Sequence inPlace{values};
        Sequence bareInPlace{values};
        std::string copiedError, inPlaceError, bareError;
        Columns onCopy, onMatrix, onBare;
        try {
            onCopy = HeurCover(original, copied.source()).Solve();
        } catch (const CException& e) {
            copiedError = e.getMessage();
        }
        try {
            onMatrix = HeurCover(m, inPlace.source(), HeurCover::InPlace{}).Solve();
        } catch (const CException& e) {
            inPlaceError = e.getMessage();
        }
        // Without the row lists, which the heuristic then builds itself.
        std::vector<std::uint32_t> ids;
        // Read from the untouched copy, since the lists of the other matrix may have been
        // reordered by the solve above.
        for (std::uint32_t c = 0; c < m.columns(); ++c)
            ids.insert(ids.end(), original.rowsOf(c).begin(), original.rowsOf(c).end());
        std::vector<std::uint32_t> starts(original.columnStarts().begin(), original.columnStarts().end());
        CovMatrix bare(m.rows(), std::move(starts), std::move(ids), CovMatrix::ColumnListsOnly{});
        try {
            onBare = HeurCover(bare, bareInPlace.source(), HeurCover::InPlace{}).Solve();
        } catch (const CException& e) {
            bareError = e.getMessage();
        }
        // After an exception the solution stays empty on each side, so the comparisons below hold
        // for failing matrices too.
        EXPECT_EQ(inPlaceError, copiedError);
        EXPECT_EQ(bareError, copiedError);
        EXPECT_EQ(onMatrix, onCopy);
        EXPECT_EQ(onBare, onCopy);
        EXPECT_EQ(inPlace.draws, copied.draws);
        EXPECT_EQ(bareInPlace.draws, copied.draws);
        for (const std::int32_t c : onMatrix) {
            // Compared without sorting: a taken column must keep its rows in their original order,
            // not just the same set.
            ASSERT_TRUE(std::ranges::equal(m.rowsOf(c), original.rowsOf(c))) << "column " << c;
            ASSERT_TRUE(std::ranges::equal(bare.rowsOf(c), original.rowsOf(c))) << "column " << c;
        }
        // The others hold their rows in some order.
        for (std::uint32_t c = 0; c < m.columns(); ++c) {
            // Sorted in a copy, so the check accepts any order but still finds a lost, added or
            // repeated row. It relies on the original lists being ascending.
            std::vector<std::uint32_t> rows(m.rowsOf(c).begin(), m.rowsOf(c).end());
            std::ranges::sort(rows);
            ASSERT_TRUE(std::ranges::equal(rows, original.rowsOf(c))) << "column " << c;
        }
        for (std::uint32_t r = 0; r < m.rows(); ++r) {
            ASSERT_TRUE(std::ranges::equal(m.columnsOf(r), original.columnsOf(r))) << "row " << r;
        }
    }
}

// The same matrix with 16-bit ids.
NarrowCovMatrix narrowOf(const CovMatrix& m) {
    // The offsets stay 32 bits wide because the number of entries can pass 65535 even when each
    // row id fits 16 bits. The matrix of 65535 rows with one entry each plus two more already has
    // 65537.
    std::vector<std::uint32_t> start(m.columnStarts().begin(), m.columnStarts().end());
    std::vector<std::uint16_t> ids;
    for (std::uint32_t c = 0; c < m.columns(); ++c)
        for (const std::uint32_t r : m.rowsOf(c)) ids.push_back(static_cast<std::uint16_t>(r));
    return NarrowCovMatrix(m.rows(), std::move(start), std::move(ids));
}

TEST(HeurCover, NarrowIdsSolveAsWideOnes) {
    std::mt19937 gen(47);
    std::uniform_int_distribution<std::uint32_t> size(1, 80);
    std::uniform_int_distribution<unsigned> density(1, 40);
    std::vector<CovMatrix> cases;
    for (int trial = 0; trial < 200; ++trial) cases.push_back(randomMatrix(gen, size(gen), size(gen), density(gen)));
    // Ids up to the widest the narrow heuristic takes.
    CovMatrixBuilder widest(65535, 3);
    // Even rows go to column 0 and odd ones to column 1. Row 0 has only column 0 and row 1 only
    // column 1, so both are essential and cover everything; column 2, with rows 65534 and 7, is
    // not needed.
    for (std::uint32_t r = 0; r < 65535; ++r) widest.set(r, r % 2);
    widest.set(65534, 2);
    widest.set(7, 2);
    cases.push_back(widest.build());
    // Counts near the widest: two columns of all rows but one each.
    CovMatrixBuilder fullest(65535, 3);
    // Columns 0 and 1 cover 65534 rows each, and column 2 covers the row each of them lacks. Every
    // row is covered twice and no column contains another, so nothing is reduced and selection
    // faces a tie. By the reference's rule the weighted list has 131068 entries, more than 16 bits
    // can index. One row is then left for a second draw.
    for (std::uint32_t r = 0; r < 65535; ++r) {
        if (r != 0) fullest.set(r, 0);
        if (r != 1) fullest.set(r, 1);
    }
    fullest.set(0, 2);
    fullest.set(1, 2);
    cases.push_back(fullest.build());
    for (std::size_t trial = 0; trial < cases.size(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const CovMatrix& wide = cases[trial];
        NarrowCovMatrix narrow = narrowOf(wide);
        // Checked before the in-place solve, so that a later difference can't come from the
        // conversion.
        for (std::uint32_t r = 0; r < wide.rows(); ++r) {
            ASSERT_TRUE(std::ranges::equal(narrow.columnsOf(r), wide.columnsOf(r))) << "row " << r;
        }
        std::vector<int> values(13);
        for (int& v : values) v = static_cast<int>(gen() >> 1);
        Sequence onWide{values};
        Sequence onNarrow{values};
        Sequence onBare{values};
        std::string wideError, narrowError, bareError;
        Columns wideSolution, narrowSolution, bareSolution;
        try {
            wideSolution = HeurCover(wide, onWide.source()).Solve();
        } catch (const CException& e) {
            wideError = e.getMessage();
        }
        try {
            narrowSolution = NarrowHeurCover(narrow, onNarrow.source(), NarrowHeurCover::InPlace{}).Solve();
        } catch (const CException& e) {
            narrowError = e.getMessage();
        }
        // As the whole-function covering builds it: no row lists.
        std::vector<std::uint16_t> ids;
        for (std::uint32_t c = 0; c < wide.columns(); ++c)
            for (const std::uint32_t r : wide.rowsOf(c)) ids.push_back(static_cast<std::uint16_t>(r));
        std::vector<std::uint32_t> starts(wide.columnStarts().begin(), wide.columnStarts().end());
        NarrowCovMatrix bare(wide.rows(), std::move(starts), std::move(ids), NarrowCovMatrix::ColumnListsOnly{});
        try {
            bareSolution = NarrowHeurCover(bare, onBare.source(), NarrowHeurCover::InPlace{}).Solve();
        } catch (const CException& e) {
            bareError = e.getMessage();
        }
        EXPECT_EQ(narrowError, wideError);
        EXPECT_EQ(bareError, wideError);
        EXPECT_EQ(narrowSolution, wideSolution);
        EXPECT_EQ(bareSolution, wideSolution);
        EXPECT_EQ(onNarrow.draws, onWide.draws);
        EXPECT_EQ(onBare.draws, onWide.draws);
        // One loop serves both matrices, since the two solutions have just been compared with the
        // same wide one.
        for (const std::int32_t c : bareSolution) {
            ASSERT_TRUE(std::ranges::equal(narrow.rowsOf(c), wide.rowsOf(c))) << "column " << c;
            ASSERT_TRUE(std::ranges::equal(bare.rowsOf(c), wide.rowsOf(c))) << "column " << c;
        }
    }
}

}  // namespace
}  // namespace kaon
