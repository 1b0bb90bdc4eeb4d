#include "Covering/Cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Engine/CDSearch.h"
#include "Engine/ImplicantExpansion.h"
#include "Kernel/Exceptions.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::errorOf;
using test::makePLA;
using test::rowsOf;
using Lines = std::vector<std::string>;

// One "seconds; " field as the solver's time is logged.
bool isSolverTimeField(const std::string& text) {
    if (text.size() < 3 || text.compare(text.size() - 2, 2, "; ") != 0) return false;
    const std::string number = text.substr(0, text.size() - 2);
    return number.find_first_not_of("+-0123456789.e") == std::string::npos;
}

// A function of 2 or 3 inputs given by its on-sets ('1') and off-sets ('0').
PLA function(int inputs, int outputs, const Lines& terms) {
    std::string text = ".i " + std::to_string(inputs) + "\n.o " + std::to_string(outputs) + "\n.type fr\n";
    for (const std::string& t : terms) text += t + "\n";
    return makePLA(text + ".e\n");
}

using Rows = std::vector<std::uint32_t>;

// The rows of the k-th term, as the covering keeps them by place.
Rows rowsVector(const Cover& cover, std::size_t k) { return cover.coverRows(k); }

// Runs the test body in a fresh directory: Cover::Run appends to trials.csv there.
class CoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(previous); }
    std::string trials() const { return test::readFile(dir.path() / "trials.csv"); }

    test::TempDir dir;
    std::filesystem::path previous;
};

// y0 on-set 110, 111, 011; its off-set the rest.
const Lines kThreeRows = {"110 1", "111 1", "011 1", "00- 0", "010 0", "10- 0"};

TEST_F(CoverTest, ResolvesUndefinedOutputsByTheImplicantTest) {
    PLA source = function(2, 2, {"1- 1~", "0- 0~", "-1 ~1", "-0 ~0"});
    PLA pool = makePLA(".i 2\n.o 2\n.type fr\n11 ~~\n1- ~~\n0- 1~\n.e\n");
    Cover(source, pool, 0).ResolveUndefOutputs();
    EXPECT_EQ(rowsOf(pool), (Lines{"11 11", "1- 10", "0- 10"}));
}

// Random functions whose off-sets span several blocks of 64 cubes, and random
// pool terms with undefined outputs: each resolves to '1' exactly where its
// cube meets no off-set minterm of the output; a given value stays.
TEST_F(CoverTest, ResolvedOutputsMatchTheTruthTable) {
    std::size_t largestOffSet = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const std::uint32_t n = 7 + seed % 5;
        PLA source = makePLA(test::randomPLAText(n, 3, 30 + 6 * seed, seed % 2 ? "fd" : "fr", seed));
        const auto truth = test::truthOf(source);
        for (std::uint32_t j = 0; j < 3; ++j) largestOffSet = std::max(largestOffSet, source.getOffSet(j).size());
        std::mt19937 rng(seed);
        std::string text = ".i " + std::to_string(n) + "\n.o 3\n.type fr\n";
        Lines ims, oms;
        for (int k = 0; k < 60; ++k) {
            std::string im(n, '-');
            for (char& c : im) c = "01---"[rng() % 5];
            ims.push_back(im);
            oms.push_back(std::string("~") + "1~"[rng() % 2] + "~");
            text += im + " " + oms.back() + "\n";
        }
        PLA pool = makePLA(text + ".e\n");
        Cover(source, pool, 0).ResolveUndefOutputs();
        std::size_t k = 0;
        for (const Term& t : pool.Terms()) {
            for (std::uint32_t j = 0; j < 3; ++j) {
                const char expected = oms[k][j] == '1' || test::isImplicantByTruth(ims[k], truth[j]) ? '1' : '0';
                EXPECT_EQ(t.om(j), expected) << "seed " << seed << " term " << ims[k] << " output " << j;
            }
            ++k;
        }
    }
    EXPECT_GT(largestOffSet, 128u);  // the walk crosses blocks
}

// A pool listing each cube several times with different outputs given, as
// the generators leave it: every copy is settled by its own cube, the
// answers of the earlier copies reused.
TEST_F(CoverTest, RepeatedCubesMatchTheTruthTable) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const std::uint32_t n = 6 + seed % 3;
        PLA source = makePLA(test::randomPLAText(n, 4, 20 + 5 * seed, seed % 2 ? "fd" : "fr", seed));
        const auto truth = test::truthOf(source);
        std::mt19937 rng(seed);
        Lines cubes;
        for (int k = 0; k < 12; ++k) {
            std::string im(n, '-');
            for (char& c : im) c = "01--"[rng() % 4];
            cubes.push_back(im);
        }
        std::string text = ".i " + std::to_string(n) + "\n.o 4\n.type fr\n";
        Lines ims, oms;
        for (int k = 0; k < 80; ++k) {
            ims.push_back(cubes[rng() % cubes.size()]);
            std::string om(4, '~');
            om[rng() % 4] = "01"[rng() % 2];
            oms.push_back(om);
            text += ims.back() + " " + om + "\n";
        }
        PLA pool = makePLA(text + ".e\n");
        Cover(source, pool, 0).ResolveUndefOutputs();
        std::size_t k = 0;
        for (const Term& t : pool.Terms()) {
            for (std::uint32_t j = 0; j < 4; ++j) {
                const char expected = oms[k][j] != '~'                            ? oms[k][j]
                                      : test::isImplicantByTruth(ims[k], truth[j]) ? '1'
                                                                                  : '0';
                EXPECT_EQ(t.om(j), expected) << "seed " << seed << " term " << ims[k] << " output " << j;
            }
            ++k;
        }
    }
}

TEST_F(CoverTest, CoverVectorsListTheRowsOutputByOutput) {
    PLA source = function(2, 2, {"1- 1~", "0- 0~", "-1 ~1", "00 ~1", "10 ~0"});
    PLA pool = makePLA(".i 2\n.o 2\n.type fr\n1- 11\n-- 01\n.e\n");
    Cover cover(source, pool, 0);
    cover.ComputeCoverVectors();
    // y0's row, then y1's two.
    EXPECT_EQ(rowsVector(cover, 0), (Rows{0}));
    EXPECT_EQ(rowsVector(cover, 1), (Rows{1, 2}));

    // Computing again changes nothing.
    cover.ComputeCoverVector(0);
    EXPECT_EQ(rowsVector(cover, 0), (Rows{0}));
}

// Cube a contains cube b, both as rows of '0', '1' and '-'.
bool containsRow(const std::string& a, const std::string& b) {
    for (std::size_t p = 0; p < a.size(); ++p)
        if (a[p] != '-' && a[p] != b[p]) return false;
    return true;
}

// Rows of terms that fill many chunks, one term with more rows than a chunk
// holds and terms of no rows among them: every term's rows are those its
// cube contains, output by output, also for the chosen terms after the
// covering.
TEST_F(CoverTest, CoverVectorsOverManyChunksMatchContainment) {
    constexpr std::uint32_t n = 12;
    constexpr std::uint32_t m = 2;
    std::mt19937 rng(7);
    std::string text = ".i 12\n.o 2\n.type f\n";
    for (std::uint32_t v = 0; v < (1u << n); ++v) {
        std::string im(n, '0');
        for (std::uint32_t p = 0; p < n; ++p) im[p] = (v >> p) & 1u ? '1' : '0';
        const char* om = rng() % 4 == 0 ? "10" : rng() % 3 == 0 ? "01" : "11";
        text += im + " " + om + "\n";
    }
    PLA source = makePLA(text + ".e\n");
    std::vector<std::vector<std::string>> onSets;
    for (std::uint32_t i = 0; i < m; ++i) onSets.push_back(test::rowsOf(source.getOnSet(i)));
    ASSERT_GT(onSets[0].size() + onSets[1].size(), 4096u);

    std::vector<std::string> rows = {std::string(n, '-') + " 11", std::string(n, '-') + " 00"};
    for (int k = 0; k < 400; ++k) {
        std::string im(n, '-');
        for (char& x : im) x = "01---"[rng() % 5];
        rows.push_back(im + " " + (k % 3 == 0 ? "10" : k % 3 == 1 ? "01" : "11"));
    }
    PLA pool = test::poolOf(source, rows);
    Cover cover(source, pool, 0);
    cover.ComputeCoverVectors();

    const auto expected = [&](const Term& term) {
        Rows found;
        std::uint32_t first = 0;
        for (std::uint32_t i = 0; i < m; ++i) {
            for (std::uint32_t k = 0; k < onSets[i].size(); ++k)
                if (term.isOM_1(i) && containsRow(term.im(), onSets[i][k])) found.push_back(first + k);
            first += static_cast<std::uint32_t>(onSets[i].size());
        }
        return found;
    };
    std::size_t k = 0;
    for (const Term& term : pool.Terms()) EXPECT_EQ(rowsVector(cover, k++), expected(term)) << term.im();
    EXPECT_EQ(cover.coverRows(0).size(), onSets[0].size() + onSets[1].size());

    PLA result = cover.Run();
    ASSERT_GT(result.size(), 0u);
    k = 0;
    for (const Term& term : result.Terms()) EXPECT_EQ(rowsVector(cover, k++), expected(term)) << term.im();
}

// Packing the rows first frees the source's on-set lists before the pool is
// settled; the implicant tests that list an on-set again, the cover vectors
// and the lists themselves come out as when the lists stay.
TEST_F(CoverTest, RowsPackedBeforeThePoolIsSettledChangeNothing) {
    struct Case {
        std::uint32_t inputs, outputs, terms;
        const char* type;
    };
    // The wide one has off-sets long enough for the settling to look at the on-sets.
    const Case cases[] = {{6, 3, 12, "fr"}, {6, 3, 12, "fd"}, {5, 2, 8, "f"}, {16, 1, 60, "fd"}};
    bool longOffSet = false;
    for (const Case& c : cases) {
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            const std::string text = test::randomPLAText(c.inputs, c.outputs, c.terms, c.type, seed);
            PLA early = makePLA(text);
            PLA kept = makePLA(text);
            std::vector<std::vector<std::string>> onSets;
            for (std::uint32_t i = 0; i < c.outputs; ++i) onSets.push_back(test::rowsOf(kept.getOnSet(i)));
            std::mt19937 rng(seed);
            std::vector<std::string> rows;
            for (int k = 0; k < 30; ++k) {
                std::string im(c.inputs, '-');
                for (char& x : im) x = "01--"[rng() % 4];
                rows.push_back(im + " " + std::string(c.outputs, '~'));
            }
            PLA earlyPool = test::poolOf(early, rows);
            PLA keptPool = test::poolOf(kept, rows);

            Cover first(early, earlyPool, 0);
            first.PackRows();
            first.ResolveUndefOutputs();
            first.ComputeCoverVectors();
            Cover last(kept, keptPool, 0);
            last.ResolveUndefOutputs();
            last.ComputeCoverVectors();

            ASSERT_EQ(rowsOf(earlyPool), rowsOf(keptPool)) << c.type << " seed " << seed;
            for (std::size_t k = 0; k < earlyPool.size(); ++k)
                EXPECT_EQ(rowsVector(first, k), rowsVector(last, k)) << c.type << " seed " << seed;
            for (std::uint32_t i = 0; i < c.outputs; ++i) {
                EXPECT_EQ(test::rowsOf(early.getOnSet(i)), onSets[i]) << c.type << " seed " << seed;
                longOffSet = longOffSet || early.packedOffSet(i).cubes > 256;
            }
        }
    }
    EXPECT_TRUE(longOffSet);
}

TEST_F(CoverTest, RemovesDominatedTerms) {
    struct Case {
        const char* name;
        Lines pool;
        Lines kept;
    };
    const std::vector<Case> cases = {
        {"earlier strict subset", {"110 1", "11- 1"}, {"11- 1"}},
        {"later strict subset", {"11- 1", "110 1"}, {"11- 1"}},
        {"strict subset even when cheaper", {"--0 1", "11- 1"}, {"11- 1"}},
        {"equal rows: more literals go (earlier)", {"110 1", "1-0 1"}, {"1-0 1"}},
        {"equal rows: more literals go (later)", {"1-0 1", "110 1"}, {"1-0 1"}},
        {"equal rows and literals: the later goes", {"1-0 1", "-10 1"}, {"1-0 1"}},
        {"incomparable terms stay", {"11- 1", "-11 1"}, {"11- 1", "-11 1"}},
        {"a term off for the output covers nothing", {"11- 0", "110 1"}, {"110 1"}},
        {"the walk goes on after a deleted outer term", {"110 1", "-11 1", "11- 1"}, {"-11 1", "11- 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLA source = function(3, 1, kThreeRows);
        std::string text = ".i 3\n.o 1\n.type fr\n";
        for (const std::string& t : c.pool) text += t + "\n";
        PLA pool = makePLA(text);
        Cover(source, pool, 0).RemoveDominatedTerms();
        EXPECT_EQ(rowsOf(pool), c.kept);
    }
}

// Random pools, with repeated terms and terms that cover no row: a term is
// deleted exactly when another covers its rows and more, or the same rows
// with more don't cares, or as many and comes earlier (rows found by cube
// containment, term against on-set cube, output by output).
TEST_F(CoverTest, DeletesExactlyTheTermsAnotherIsPreferredTo) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const std::uint32_t n = 3 + seed % 3;
        PLA source = makePLA(test::randomPLAText(n, 2, 4 + seed % 7, "fr", seed));
        std::mt19937 rng(seed);
        std::string text = ".i " + std::to_string(n) + "\n.o 2\n.type fr\n";
        Lines terms;
        const int count = 2 + static_cast<int>(rng() % 12);
        for (int k = 0; k < count; ++k) {
            std::string term(n, '-');
            for (char& c : term) c = "01--"[rng() % 4];
            term += std::string(" ") + "01"[rng() % 2] + "01"[rng() % 2];
            // Now and then the term before once more.
            terms.push_back(k > 0 && rng() % 4 == 0 ? terms.back() : term);
            text += terms.back() + "\n";
        }
        PLA pool = makePLA(text + ".e\n");
        std::vector<Rows> rows;
        std::vector<int> dcs;
        for (const Term& t : pool.Terms()) {
            Rows covered;
            std::uint32_t row = 0;
            for (std::uint32_t i = 0; i < 2; ++i) {
                for (const CubeStd& c : source.getOnSet(i)) {
                    if (t.isOM_1(i) && t.CubeStd::contains(c)) covered.push_back(row);
                    ++row;
                }
            }
            rows.push_back(covered);
            dcs.push_back(t.countDc());
        }
        Lines expected;
        for (std::size_t x = 0; x < terms.size(); ++x) {
            bool deleted = false;
            for (std::size_t y = 0; y < terms.size() && !deleted; ++y) {
                if (y == x || !std::includes(rows[y].begin(), rows[y].end(), rows[x].begin(), rows[x].end())) continue;
                deleted = rows[y] != rows[x] || dcs[y] > dcs[x] || (dcs[y] == dcs[x] && y < x);
            }
            if (!deleted) expected.push_back(terms[x]);
        }
        Cover(source, pool, 0).RemoveDominatedTerms();
        EXPECT_EQ(rowsOf(pool), expected) << "seed " << seed;
    }
}

TEST_F(CoverTest, JointCoverageDoesNotCount) {
    PLA source = function(2, 1, {"1- 1", "0- 0"});
    PLA pool = makePLA(".i 2\n.o 1\n.type fr\n11 1\n10 1\n.e\n");
    Cover cover(source, pool, 0);
    cover.ComputeCoverVectors();
    EXPECT_TRUE(cover.coverRows(0).empty());
    EXPECT_TRUE(cover.coverRows(1).empty());
    EXPECT_EQ(errorOf([&] { cover.Run(); }),
              "Runtime Exception: Cover::Essentials:: A row that cannot be coverered found");
}

TEST_F(CoverTest, AnUncoverableRowNeverGivesAResult) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Runtime Exception: Cover::Essentials:: A row that cannot be coverered found"},
        {1, "Runtime Exception: Cover::SolveMatrix: a row that no column covers found"},
        {3, "Runtime Exception: Cover::SolveMatrix: a row that no column covers found"},
    };
    for (const auto& [method, message] : cases) {
        SCOPED_TRACE(method);
        PLA source = function(2, 1, {"11 1", "01 1", "-0 0"});
        PLA pool = makePLA(".i 2\n.o 1\n.type fr\n11 1\n.e\n");
        EXPECT_EQ(errorOf([&] { Cover(source, pool, method).Run(); }), message);
    }
}

TEST_F(CoverTest, RunSelectsTermsAndLogsTheSolverTime) {
    PLA source = function(3, 1, kThreeRows);
    PLA pool = makePLA(".i 3\n.o 1\n.type fr\n11- 1\n-11 1\n1-0 1\n.e\n");
    Cover cover(source, pool, 0);
    cover.RemoveDominatedTerms();
    const PLA result = cover.Run();
    EXPECT_EQ(rowsOf(result), (Lines{"11- 1", "-11 1"}));
    EXPECT_EQ(result.nInputs, 3u);
    EXPECT_TRUE(result.type == pool.type);
    EXPECT_TRUE(isSolverTimeField(trials())) << trials();
}

TEST_F(CoverTest, RowIdsAtAndPastSixteenBits) {
    // The minterms with a = 0, then the one with a = 1 alone: 65536 rows
    // (the last id the narrow chunks hold) when 0...0 is left out, else 65537.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "65537 rows" : "65536 rows");
        std::string text = ".i 17\n.o 1\n.type fr\n";
        for (std::uint32_t k = wide ? 0 : 1; k < 65536; ++k) {
            text += '0';
            for (int b = 15; b >= 0; --b) text += (k >> b & 1u) != 0 ? '1' : '0';
            text += " 1\n";
        }
        text += "10000000000000000 1\n.e\n";
        PLA source = makePLA(text);
        PLA pool = makePLA(".i 17\n.o 1\n.type fr\n0---------------- 1\n-0000000000000000 1\n"
                           "10000000000000000 1\n.e\n");
        Cover cover(source, pool, 0);
        cover.RemoveDominatedTerms();
        ASSERT_EQ(rowsOf(pool), (Lines{"0---------------- 1", "-0000000000000000 1"}));
        const Rows last = wide ? Rows{0, 65536} : Rows{65535};
        EXPECT_EQ(rowsVector(cover, 1), last);
        EXPECT_EQ(rowsVector(cover, 0).size(), wide ? 65536u : 65535u);
        PLA result = cover.Run();
        ASSERT_EQ(rowsOf(result), (Lines{"0---------------- 1", "-0000000000000000 1"}));
        EXPECT_EQ(rowsVector(cover, 1), last);
        cover.Sparse_output(result);
        EXPECT_EQ(rowsOf(result), (Lines{"0---------------- 1", "-0000000000000000 1"}));
    }
}

// A dominated term whose rows filled a chunk of their own leaves that chunk
// to the terms after it when the rows are packed for the matrix: more of
// them than a term's place can start at, which then take the next chunk.
TEST_F(CoverTest, RowsPackedIntoALargeDeletedTermsChunkKeepTheirPlaces) {
    constexpr std::uint32_t n = 14;
    constexpr std::uint32_t small = 5000;  // output 1's rows, each a term's only one
    const auto minterm = [](std::uint32_t v) {
        std::string im(n, '0');
        for (std::uint32_t p = 0; p < n; ++p) im[p] = (v >> p) & 1u ? '1' : '0';
        return im;
    };
    std::string text = ".i 14\n.o 2\n.type f\n";
    for (std::uint32_t v = 0; v < (1u << n); ++v) text += minterm(v) + (v < small ? " 11\n" : " 10\n");
    PLA source = makePLA(text + ".e\n");
    std::vector<std::string> rows = {"0" + std::string(n - 1, '-') + " 10"};
    for (std::uint32_t v = 0; v < small; ++v) rows.push_back(minterm(v) + " 01");
    rows.push_back(std::string(n, '-') + " 10");
    PLA pool = test::poolOf(source, rows);
    Cover cover(source, pool, 0);
    cover.RemoveDominatedTerms();
    ASSERT_EQ(pool.size(), small + 1);
    const PLA result = cover.Run();
    Lines expected(rows.begin() + 1, rows.end());
    Lines found = rowsOf(result);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    std::size_t k = 0;
    for (const Term& term : result.Terms()) {
        ASSERT_EQ(rowsVector(cover, k++).size(), term.isOM_1(0) ? std::size_t{1} << n : 1u) << term.im();
    }
}

TEST_F(CoverTest, UnknownMethodFailsWhenCoveringStarts) {
    PLA source = function(3, 1, kThreeRows);
    PLA pool = makePLA(".i 3\n.o 1\n.type fr\n11- 1\n-11 1\n.e\n");
    for (const int method : {2, -1, 5}) {
        EXPECT_EQ(errorOf([&] { Cover(source, pool, method).Run(); }),
                  "Runtime Exception: Cover::Method not implemented yet");
    }
}

TEST_F(CoverTest, NoOnSetRowsKeepOneWidestTermAndGiveAnEmptyResult) {
    PLA source = function(2, 1, {"1- 0", "0- 0"});
    PLA pool = makePLA(".i 2\n.o 1\n.type fr\n10 0\n-- 0\n0- 0\n-- 1\n.e\n");
    Cover cover(source, pool, 0);
    cover.RemoveDominatedTerms();
    EXPECT_EQ(rowsOf(pool), (Lines{"-- 0"}));
    PLA result = cover.Run();
    EXPECT_EQ(result.size(), 0u);
    cover.Sparse_output(result);
    EXPECT_EQ(result.size(), 0u);
    EXPECT_TRUE(isSolverTimeField(trials())) << trials();
}

TEST_F(CoverTest, EmptyPool) {
    {
        PLA source = function(2, 1, {"11 1", "0- 0"});
        PLA pool = makePLA(".i 2\n.o 1\n.type fr\n.e\n");
        EXPECT_EQ(errorOf([&] { Cover(source, pool, 0).Run(); }),
                  "Runtime Exception: Cover::Run: the implicant pool is empty but the on-set is not");
    }
    {
        PLA source = function(2, 1, {"-- 0"});
        PLA pool = makePLA(".i 2\n.o 1\n.type fr\n.e\n");
        Cover cover(source, pool, 0);
        cover.RemoveDominatedTerms();
        PLA result = cover.Run();
        cover.Sparse_output(result);
        EXPECT_EQ(result.size(), 0u);
        EXPECT_EQ(result.nInputs, 2u);
    }
}

TEST_F(CoverTest, SparseOutputDisconnectsAndWidens) {
    // y0 = ab with ab' a don't care; y1 = b.
    PLA source = function(2, 2, {"11 11", "01 01", "0- 0~", "-0 ~0"});
    PLA pool = makePLA(".i 2\n.o 2\n.type fr\n11 11\n-1 01\n.e\n");
    Cover cover(source, pool, 0);
    cover.RemoveDominatedTerms();
    PLA result = cover.Run();
    EXPECT_EQ(rowsOf(result), (Lines{"11 11", "-1 01"}));
    cover.Sparse_output(result);
    // 11 is not needed for y1; without y1 it no longer needs the literal b.
    EXPECT_EQ(rowsOf(result), (Lines{"1- 1~", "-1 01"}));
}

TEST_F(CoverTest, ATermNeededForNoOutputStaysDisconnected) {
    PLA source = function(2, 2, {"11 11", "0- 00"});
    PLA pool = makePLA(".i 2\n.o 2\n.type fr\n11 11\n1- 11\n.e\n");
    Cover cover(source, pool, 0);
    PLA result = PLA::HeaderOf(pool);
    std::size_t k = 0;
    for (const Term& t : pool.Terms()) {
        cover.ComputeCoverVector(k++);
        result.AppendTerm(t);
    }
    cover.Sparse_output(result);
    // Nothing is tested for a term without outputs, so every literal widens.
    EXPECT_EQ(rowsOf(result), (Lines{"11 11", "-- ~~"}));
}

TEST_F(CoverTest, ExpandTermTriesEachLiteralOnceInOrder) {
    // y0 off-set 0-- and 10-: only the last literal of 111 can go; y1 is
    // undefined in the term and imposes nothing.
    PLA source = function(3, 2, {"11- 10", "0-- 0~", "10- 0~", "--- ~0"});
    PLA pool = makePLA(".i 3\n.o 2\n.type fr\n111 1~\n.e\n");
    Cover cover(source, pool, 0);
    cover.ExpandTerm(pool.Terms().front());
    EXPECT_EQ(rowsOf(pool), (Lines{"11- 1~"}));
}

// Expanded pools of functions listed as many pieces, where most outputs are
// settled by a cube found an implicant before or by an off-set cube that met
// an earlier term: every term gets what it gets settled alone.
TEST(CoverOfPieces, ResolvesEachTermAsAlone) {
    for (const std::uint32_t inputs : {8u, 12u, 40u}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const std::string text = test::piecesPLAText(inputs, 4, inputs < 40 ? 8 : 4, 200, seed);
            SCOPED_TRACE(text);
            PLA source = makePLA(text);
            PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
            CDSearch(source, pool).Run();
            ImplicantExpansion(source, pool, 1).Run();
            PLA alone = pool;
            for (Term& t : alone.Terms()) source.resolveUndefinedOutputs(t);
            Cover(source, pool, 0).ResolveUndefOutputs();
            EXPECT_EQ(rowsOf(pool), rowsOf(alone));
        }
    }
}

}  // namespace
}  // namespace kaon
