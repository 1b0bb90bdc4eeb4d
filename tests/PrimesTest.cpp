// The prime implicant generator against enumeration: every (cube, output
// set) whose cube meets no off-set minterm of those outputs, kept when no
// literal can be raised and no output added, by minterm truth tables.
#include "Engine/Primes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

// Cube number k of n inputs: base-3 digits, 0 -> '0', 1 -> '1', 2 -> '-'.
std::string cubeOf(std::uint32_t k, std::uint32_t n) {
    std::string s(n, '-');
    for (std::uint32_t i = 0; i < n; ++i, k /= 3) s[i] = "01-"[k % 3];
    return s;
}

bool implicantFor(const std::string& im, std::uint32_t outputs, const std::vector<test::OutputTruth>& truth) {
    for (std::uint32_t j = 0; j < truth.size(); ++j)
        if (((outputs >> j) & 1u) && !test::isImplicantByTruth(im, truth[j])) return false;
    return true;
}

// "im om" rows of every multi-output prime, by enumeration.
std::set<std::string> primesByEnumeration(const PLA& pla) {
    const auto truth = test::truthOf(pla);
    const std::uint32_t n = pla.nInputs, m = pla.nOutputs;
    std::uint32_t cubes = 1;
    for (std::uint32_t i = 0; i < n; ++i) cubes *= 3;
    std::set<std::string> primes;
    for (std::uint32_t k = 0; k < cubes; ++k) {
        const std::string im = cubeOf(k, n);
        for (std::uint32_t S = 1; S < (1u << m); ++S) {
            if (!implicantFor(im, S, truth)) continue;
            bool prime = true;
            for (std::uint32_t j = 0; j < m && prime; ++j)
                prime = ((S >> j) & 1u) || !implicantFor(im, S | (1u << j), truth);
            for (std::uint32_t i = 0; i < n && prime; ++i) {
                if (im[i] == '-') continue;
                std::string raised = im;
                raised[i] = '-';
                prime = !implicantFor(raised, S, truth);
            }
            if (!prime) continue;
            std::string om(m, '0');
            for (std::uint32_t j = 0; j < m; ++j)
                if ((S >> j) & 1u) om[j] = '1';
            primes.insert(im + " " + om);
        }
    }
    return primes;
}

std::vector<std::string> generated(PLA& source) {
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    Primes gen(source, pool);
    EXPECT_TRUE(gen.Run());
    return test::rowsOf(pool);
}

TEST(Primes, MatchEnumerationOnRandomFunctionsOfEveryType) {
    for (const std::string type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 25; ++seed) {
            const std::uint32_t n = 2 + seed % 4, m = 1 + seed % 3;
            PLA source = test::makePLA(test::randomPLAText(n, m, 3 + seed % 6, type, seed));
            const std::vector<std::string> rows = generated(source);
            const std::set<std::string> got(rows.begin(), rows.end());
            EXPECT_EQ(got.size(), rows.size()) << "a prime appears twice; type " << type << " seed " << seed;
            EXPECT_EQ(got, primesByEnumeration(source)) << "type " << type << " seed " << seed;
        }
    }
}

TEST(Primes, MatchEnumerationWhereManyIntersectionsContainEachOther) {
    // Six inputs, three outputs and many terms: the pairwise intersections of
    // the cofactors' and the outputs' primes repeat and nest heavily.
    for (const std::string type : {"f", "fd", "fr"}) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            PLA source = test::makePLA(test::randomPLAText(6, 3, 10 + 3 * seed, type, 50 + seed));
            const std::vector<std::string> rows = generated(source);
            const std::set<std::string> got(rows.begin(), rows.end());
            EXPECT_EQ(got.size(), rows.size()) << "a prime appears twice; type " << type << " seed " << seed;
            EXPECT_EQ(got, primesByEnumeration(source)) << "type " << type << " seed " << seed;
        }
    }
}

TEST(Primes, TableOfSmallCases) {
    struct Case {
        const char* pla;
        std::set<std::string> primes;
    };
    const Case cases[] = {
        // Constant 1 and constant 0.
        {".i 2\n.o 1\n-- 1\n.e\n", {"-- 1"}},
        {".i 2\n.o 1\n.type fr\n-- 0\n.e\n", {}},
        // Shared term: ab drives both outputs, a and b each one.
        {".i 2\n.o 2\n1- 10\n-1 01\n.e\n", {"1- 10", "-1 01", "11 11"}},
        // The consensus b c of a b + a' c.
        {".i 3\n.o 1\n11- 1\n0-1 1\n.e\n", {"11- 1", "0-1 1", "-11 1"}},
        // A don't-care widens the prime.
        {".i 2\n.o 1\n.type fd\n11 1\n10 -\n.e\n", {"1- 1"}},
    };
    for (const Case& c : cases) {
        PLA source = test::makePLA(c.pla);
        const std::vector<std::string> rows = generated(source);
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), c.primes) << c.pla;
    }
}

TEST(Primes, StopsCleanlyAtTheCubeLimit) {
    // The parity of four inputs has 8 primes, the minterms of its on-set.
    PLA source = test::makePLA(".i 4\n.o 1\n0000 0\n0001 1\n0010 1\n0011 0\n0100 1\n0101 0\n0110 0\n0111 1\n"
                               "1000 1\n1001 0\n1010 0\n1011 1\n1100 0\n1101 1\n1110 1\n1111 0\n.e\n");
    PLA pool(4, 1, ParsePLAType("f"));
    Primes gen(source, pool);
    gen.cubeLimit = 3;
    EXPECT_FALSE(gen.Run());
    EXPECT_EQ(pool.size(), 0u);
    gen.cubeLimit = 8;
    EXPECT_TRUE(gen.Run());
    EXPECT_EQ(pool.size(), 8u);
}

}  // namespace
}  // namespace kaon
