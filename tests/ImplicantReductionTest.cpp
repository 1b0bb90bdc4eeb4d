#include "Engine/ImplicantReduction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::rowsOf;
using test::poolOf;
using test::makePLA;

struct ReductionCase {
    const char* name;
    const char* source;
    std::int32_t method;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

class Reduction : public testing::TestWithParam<ReductionCase> {};

TEST_P(Reduction, GivesTheExpectedPool) {
    const ReductionCase& c = GetParam();
    PLA source = makePLA(c.source);
    PLA pool = poolOf(source, c.before);
    ImplicantReduction(source, pool, c.method).Run();
    EXPECT_EQ(rowsOf(pool), c.after);
}

// Output 0: on {1-}, off {0-}; output 1: on {11}, off {0-, 10}.
constexpr const char* kPair = ".i 2\n.o 2\n.type f\n1- 10\n11 01\n";
// Output 0: on {1--}; output 1: on {11-}; output 2: on {111}.
constexpr const char* kChain = ".i 3\n.o 3\n.type f\n1-- 100\n11- 010\n111 001\n";
// Output 1 is gained only by fixing an input to '0'.
constexpr const char* kZero = ".i 3\n.o 2\n.type f\n1-- 10\n10- 01\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Reduction,
    testing::Values(
        ReductionCase{"FastFixesToOne", kPair, 1, {"1- 10"}, {"1- 10", "11 11"}},
        ReductionCase{"MultipleTriesBothValues", kPair, 2, {"1- 10"}, {"1- 10", "11 11"}},
        ReductionCase{"ExhaustiveReachesNoFurther", kPair, 3, {"1- 10"}, {"1- 10", "11 11"}},
        ReductionCase{"AllOutputsOnGainNothing", kPair, 3, {"1- 11"}, {"1- 11"}},
        // "11" would implement output 1, but only a '-' input may be fixed.
        ReductionCase{"NoDontCareGainsNothing", kPair, 3, {"11 10"}, {"11 10"}},
        ReductionCase{"MethodZeroDoesNothing", kPair, 0, {"1- 10"}, {"1- 10"}},
        ReductionCase{"UnknownMethodDoesNothing", kPair, 4, {"1- 10"}, {"1- 10"}},
        ReductionCase{"EmptyPool", kPair, 3, {}, {}},
        ReductionCase{"FastOneCopyPerTerm", kChain, 1, {"1-- 100"}, {"1-- 100", "11- 110"}},
        ReductionCase{"MultipleDoesNotReduceCopies", kChain, 2, {"1-- 100"}, {"1-- 100", "11- 110"}},
        ReductionCase{"ExhaustiveReducesCopies", kChain, 3, {"1-- 100"}, {"1-- 100", "11- 110", "111 111"}},
        ReductionCase{"FastTriesOnlyOne", kZero, 1, {"1-- 10"}, {"1-- 10"}},
        ReductionCase{"MultipleFixesToZero", kZero, 2, {"1-- 10"}, {"1-- 10", "10- 11"}},
        // Copies of the fast and multiple methods come after every original.
        ReductionCase{"CopiesAfterAllOriginals", kPair, 2, {"1- 10", "-- 00"}, {"1- 10", "-- 00", "11 11", "1- 10"}}),
    [](const testing::TestParamInfo<ReductionCase>& p) { return p.param.name; });

// The exhaustive walk word for word, equal copies and all.
std::vector<std::string> literalExhaustive(PLA& source, PLA pool) {
    for (auto it = pool.Terms().begin(); it != pool.Terms().end(); ++it) {
        Term w = *it;
        for (std::uint32_t p = 0; p < w.size(); ++p) {
            if (w.lit(p) != '-') continue;
            for (const char value : {'1', '0'}) {
                w.setLit(p, value);
                for (std::uint32_t i = 0; i < w.outputs(); ++i) {
                    if (w.om(i) == '0' && source.isImplicantNoOMCheck(w, i)) {
                        Term copy = w;
                        copy.setOM_1(i);
                        pool.AppendTerm(copy);
                        break;
                    }
                }
            }
            w.setLit_dc(p);
        }
    }
    return rowsOf(pool);
}

// The fast method by its definition, with the implicant test by enumeration:
// per original term, the first '-' input fixed to '1' that gains an output,
// and the first such output.
std::vector<std::string> literalFast(const std::vector<test::OutputTruth>& truth, const std::vector<std::string>& rows) {
    std::vector<std::string> out(rows);
    for (const std::string& row : rows) {
        const std::size_t n = row.find(' ');
        bool gained = false;
        for (std::size_t p = 0; p < n && !gained; ++p) {
            if (row[p] != '-') continue;
            std::string im = row.substr(0, n);
            im[p] = '1';
            for (std::size_t i = 0; i < truth.size() && !gained; ++i) {
                if (row[n + 1 + i] != '0' || !test::isImplicantByTruth(im, truth[i])) continue;
                std::string copy = row;
                copy[p] = '1';
                copy[n + 1 + i] = '1';
                out.push_back(copy);
                gained = true;
            }
        }
    }
    return out;
}

// Random multi-output sources; the pool holds the cubes of the source terms
// with every output settled by enumeration. Whatever the method, the
// original terms stay in front unchanged and every copy implements each of
// its '1' outputs with exactly one more fixed input than some original.
class ReductionProperty : public testing::TestWithParam<std::int32_t> {};

TEST_P(ReductionProperty, CopiesAreNarrowerImplicants) {
    const std::int32_t method = GetParam();
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const std::uint32_t nInputs = 3 + seed % 4;
        const std::string text = test::randomPLAText(nInputs, 3, 4 + seed, seed % 2 ? "fd" : "fdr", seed);
        SCOPED_TRACE(text);
        PLA source = makePLA(text);
        const auto truth = test::truthOf(source);
        std::vector<std::string> rows;
        for (const Term& t : source.Terms()) {
            std::string om(3, '0');
            for (std::uint32_t j = 0; j < 3; ++j)
                if (test::isImplicantByTruth(t.im(), truth[j])) om[j] = '1';
            rows.push_back(t.im() + " " + om);
        }
        PLA pool = poolOf(source, rows);
        const std::vector<std::string> literal = method == 3 ? literalExhaustive(source, pool) : std::vector<std::string>{};
        ImplicantReduction(source, pool, method).Run();
        const std::vector<std::string> after = rowsOf(pool);
        if (method == 1) {
            EXPECT_EQ(after, literalFast(truth, rows));
        }
        // The exhaustive walk skips a copy equal to a term it holds; apart
        // from that it appends what the literal walk does.
        if (method == 3) {
            std::vector<std::string> expected(rows);
            for (std::size_t k = rows.size(); k < literal.size(); ++k)
                if (std::find(expected.begin(), expected.end(), literal[k]) == expected.end()) expected.push_back(literal[k]);
            EXPECT_EQ(after, expected);
        }
        ASSERT_GE(after.size(), rows.size());
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), after.begin()));
        for (std::size_t k = rows.size(); k < after.size(); ++k) {
            const std::string im = after[k].substr(0, nInputs);
            for (std::uint32_t j = 0; j < 3; ++j)
                EXPECT_TRUE(after[k][nInputs + 1 + j] != '1' || test::isImplicantByTruth(im, truth[j])) << after[k];
            const auto origin = std::find_if(after.begin(), after.begin() + static_cast<long>(k), [&](const std::string& o) {
                std::uint32_t fixedMore = 0;
                for (std::uint32_t i = 0; i < nInputs; ++i) {
                    if (o[i] == im[i]) continue;
                    if (o[i] != '-') return false;
                    ++fixedMore;
                }
                return fixedMore == 1;
            });
            EXPECT_NE(origin, after.begin() + static_cast<long>(k)) << after[k];
            EXPECT_TRUE(method == 3 || origin - after.begin() < static_cast<long>(rows.size())) << after[k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ReductionProperty, testing::Values(1, 2, 3));

}  // namespace
}  // namespace kaon
