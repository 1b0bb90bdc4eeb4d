#include "Engine/CDSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "Kernel/Exceptions.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::rowsOf;
using test::makePLA;

std::vector<std::string> runCDSearch(PLA& source) {
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    CDSearch(source, pool).Run();
    return rowsOf(pool);
}

struct PoolCase {
    const char* name;
    const char* source;
    std::vector<std::string> pool;
};

class CDSearchPool : public testing::TestWithParam<PoolCase> {};

TEST_P(CDSearchPool, AppendsTheExpectedImplicantsInOrder) {
    PLA source = makePLA(GetParam().source);
    EXPECT_EQ(runCDSearch(source), GetParam().pool);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CDSearchPool,
    testing::Values(
        // Both literals of the only on-set term make an implicant: the first
        // is chosen, the second comes first as the alternative.
        PoolCase{"TwoAlternatives", ".i 2\n.o 1\n.type fr\n11 1\n00 0\n", {"-1 1", "1- 1"}},
        PoolCase{"EmptyOnSetAddsNothing", ".i 2\n.o 2\n.type fr\n11 10\n00 00\n", {"-1 1~", "1- 1~"}},
        PoolCase{"OneCandidateIsUntested", ".i 3\n.o 1\n.type fr\n1-- 1\n0-- 0\n", {"1-- 1"}},
        PoolCase{"MintermAllLiteralsPass", ".i 3\n.o 1\n.type fr\n111 1\n000 0\n",
                 {"-1- 1", "--1 1", "1-- 1"}},
        // No single literal passes, so the first is fixed and the search goes
        // on; then only the second literal completes an implicant.
        PoolCase{"NotYetThenReached", ".i 3\n.o 1\n.type fr\n111 1\n0-0 0\n10- 0\n", {"11- 1"}},
        // The literal at position 1 comes from the second compatible term; the
        // remaining term gets its own implicant, equal to an earlier one.
        PoolCase{"CandidateFromLaterTerm", ".i 2\n.o 1\n.type fr\n1- 1\n-1 1\n00 0\n",
                 {"-1 1", "1- 1", "-1 1"}},
        PoolCase{"OutputsInOrder", ".i 2\n.o 2\n.type fr\n11 01\n01 10\n00 00\n10 ~0\n",
                 {"01 1~", "11 ~1"}},
        // A universal on-set cube and an empty off-set: the universal cube
        // is already an implicant and no literal is needed.
        PoolCase{"UniversalOnSetCube", ".i 2\n.o 1\n-- 1\n", {"-- 1"}},
        // An empty off-set (the rest is don't-care) still takes the one
        // candidate's literal.
        PoolCase{"EmptyOffSetOneCandidate", ".i 2\n.o 1\n.type fd\n1- 1\n0- -\n", {"1- 1"}},
        // Here the universal cube is left over after a first implicant.
        PoolCase{"UniversalCubeLeftOver", ".i 3\n.o 2\n--- 10\n1-0 11\n",
                 {"--0 1~", "1-- 1~", "--- 1~", "1-0 ~1"}}),
    [](const testing::TestParamInfo<PoolCase>& p) { return p.param.name; });

TEST(CDSearch, RunningTwiceAppendsTheSameImplicantsTwice) {
    PLA source = makePLA(".i 3\n.o 2\n.type fr\n111 11\n010 10\n000 00\n101 01\n");
    PLA pool(3, 2, ParsePLAType("f"));
    CDSearch search(source, pool);
    search.Run();
    const std::vector<std::string> once = rowsOf(pool);
    search.Run();
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(rowsOf(pool), twice);
}

struct FaultCase {
    const char* name;
    const char* source;
};

class CDSearchFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CDSearchFault, RaisesNotOrthogonal) {
    PLA source = makePLA(GetParam().source);
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    try {
        CDSearch(source, pool).Run();
        FAIL() << "no exception";
    } catch (const KaonException& e) {
        EXPECT_EQ(e.getMessage(), "KAON Exception: CD-Search: on-set and off-set are not orthogonal");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CDSearchFault,
    testing::Values(FaultCase{"OnSetTermMeetsOffSet", ".i 2\n.o 1\n.type fr\n11 1\n1- 0\n"},
                    FaultCase{"UniversalOnSetCubeWithOffSet", ".i 2\n.o 1\n.type fr\n-- 1\n00 0\n"},
                    FaultCase{"SecondOutputMeets", ".i 2\n.o 2\n.type fr\n11 11\n00 00\n1- ~0\n"}),
    [](const testing::TestParamInfo<FaultCase>& p) { return p.param.name; });

// Every appended term is an implicant of the output it was made for, and the
// terms made for an output cover its whole on-set.
TEST(CDSearch, PoolCoversEveryOutputWithImplicants) {
    for (const char* type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            const std::uint32_t nInputs = 2 + seed % 7;
            const std::string text = test::randomPLAText(nInputs, 3, 4 + 3 * seed, type, seed);
            SCOPED_TRACE(text);
            PLA source = makePLA(text);
            const auto truth = test::truthOf(source);
            PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
            CDSearch(source, pool).Run();
            for (const Term& t : pool.Terms()) {
                std::uint32_t driven = 0;
                for (std::uint32_t j = 0; j < pool.nOutputs; ++j) {
                    if (t.om(j) == '~') continue;
                    ASSERT_EQ(t.om(j), '1');
                    ++driven;
                    EXPECT_TRUE(test::isImplicantByTruth(t.im(), truth[j])) << t.im() << " output " << j;
                }
                EXPECT_EQ(driven, 1u);
            }
            EXPECT_EQ(test::coverFault(pool, truth), "");
        }
    }
}

// CD-Search as its steps read, every implicant test a walk over the whole
// off-set, every list a list of cubes.
std::vector<std::string> stepByStepCDSearch(PLA& source) {
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
        std::vector<const CubeStd*> uncovered;
        for (const CubeStd& c : source.getOnSet(i)) uncovered.push_back(&c);
        while (!uncovered.empty()) {
            std::vector<const CubeStd*> compatible = uncovered;
            Term r(source.nInputs, source.nOutputs);
            const auto set = [&](std::int32_t c) {
                const auto p = static_cast<std::uint32_t>(std::abs(c) - 1);
                if (c > 0) r.setLit_1(p); else r.setLit_0(p);
            };
            const auto append = [&] { pool.AppendTerm(r)->setOM_1(i); };
            for (;;) {
                std::vector<std::int32_t> candidates;
                for (std::uint32_t n = 0; n < r.size(); ++n) {
                    if (r.lit(n) != '-') continue;
                    for (const CubeStd* c : compatible) {
                        if (c->lit(n) == '-') continue;
                        const auto v = static_cast<std::int32_t>(n + 1);
                        candidates.push_back(c->lit(n) == '1' ? v : -v);
                        break;
                    }
                }
                if (candidates.empty()) {
                    EXPECT_TRUE(source.isImplicant(r, i));
                    break;
                }
                bool reached = false;
                if (candidates.size() >= 2) {
                    std::vector<std::int32_t> passing;
                    for (const std::int32_t c : candidates) {
                        set(c);
                        if (source.isImplicant(r, i)) passing.push_back(c);
                        r.setLit_dc(static_cast<std::uint32_t>(std::abs(c) - 1));
                    }
                    reached = !passing.empty();
                    if (reached) candidates = passing;
                }
                if (reached) {
                    for (std::size_t k = 1; k < candidates.size(); ++k) {
                        set(candidates[k]);
                        append();
                        r.setLit_dc(static_cast<std::uint32_t>(std::abs(candidates[k]) - 1));
                    }
                }
                set(candidates.front());
                if (reached || (candidates.size() == 1 && source.isImplicant(r, i))) break;
                const auto p = static_cast<std::uint32_t>(std::abs(candidates.front()) - 1);
                std::erase_if(compatible, [&](const CubeStd* c) { return c->lit(p) != r.lit(p); });
            }
            append();
            std::erase_if(uncovered, [&](const CubeStd* c) { return r.contains(*c); });
        }
    }
    return rowsOf(pool);
}

// Functions listed as many pieces of few terms (on-sets of several words of
// 64 cubes, off-sets of several blocks of 32, inputs past one word of 32)
// give the pool of the step-by-step search, term for term.
TEST(CDSearch, PiecesGiveTheStepByStepPool) {
    struct Size {
        std::uint32_t inputs, base, pieces;
    };
    for (const Size z : {Size{6, 6, 60}, Size{9, 8, 150}, Size{12, 10, 300}, Size{36, 3, 200}, Size{40, 4, 150}}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const std::string text = test::piecesPLAText(z.inputs, 3, z.base, z.pieces, seed);
            SCOPED_TRACE(text);
            PLA source = makePLA(text);
            PLA reference = makePLA(text);
            EXPECT_EQ(runCDSearch(source), stepByStepCDSearch(reference));
        }
    }
}

// Many pieces of larger functions: consecutive implicants fix the same first
// literals, so the state kept from one implicant to the next is taken up
// again (with cubes covered since, and the off-set's meeting cubes both
// swept per block and listed), and the pool stays that of the step-by-step
// search, term for term.
TEST(CDSearch, ManyPiecesOfLargerFunctionsGiveTheStepByStepPool) {
    struct Size {
        std::uint32_t inputs, base, pieces;
    };
    for (const Size z : {Size{10, 20, 800}, Size{14, 14, 1500}, Size{34, 6, 1200}, Size{16, 30, 3000}}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const std::string text = test::piecesPLAText(z.inputs, 3, z.base, z.pieces, seed);
            SCOPED_TRACE(testing::Message() << z.inputs << " inputs, " << z.base << " terms, " << z.pieces << " pieces, seed " << seed);
            PLA source = makePLA(text);
            PLA reference = makePLA(text);
            EXPECT_EQ(runCDSearch(source), stepByStepCDSearch(reference));
        }
    }
}

// Inputs on which no term depends change nothing: the same function spread
// over several words (every other input '-') gives the same implicants at the
// spread positions, so the word-wise tests of wide functions answer as the
// single-word ones do.
TEST(CDSearch, UnusedInputsSpreadOverWordsLeaveThePoolAlone) {
    constexpr std::uint32_t stride = 13;
    const auto spread = [](const std::string& text, std::uint32_t nInputs) {
        std::istringstream in(text);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(".i ", 0) == 0) {
                line = ".i " + std::to_string(nInputs * stride + 1);
            } else if (!line.empty() && line[0] != '.') {
                std::string wide(nInputs * stride + 1, '-');
                for (std::uint32_t i = 0; i < nInputs; ++i) wide[i * stride + i % 2] = line[i];
                line = wide + line.substr(nInputs);
            }
            out += line + "\n";
        }
        return out;
    };
    for (const char* type : {"fd", "fr"}) {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            const std::uint32_t nInputs = 4 + seed % 5;
            const std::string text = test::randomPLAText(nInputs, 2, 5 + 2 * seed, type, seed);
            SCOPED_TRACE(text);
            PLA narrow = makePLA(text);
            PLA wide = makePLA(spread(text, nInputs));
            const std::vector<std::string> wideRows = runCDSearch(wide);
            std::vector<std::string> projected;
            for (const std::string& row : wideRows) {
                std::string im;
                for (std::uint32_t i = 0; i < nInputs; ++i) im += row[i * stride + i % 2];
                projected.push_back(im + row.substr(nInputs * stride + 1));
            }
            EXPECT_EQ(projected, runCDSearch(narrow));
        }
    }
}

}  // namespace
}  // namespace kaon
