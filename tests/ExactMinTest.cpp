// Exact minimisation: the number of terms against an exhaustive search over
// the primes found by enumeration, on small random functions of every type;
// the bounds that stop it; the -exact command line. Every result is checked
// as a cover by minterm truth tables (and by kaon-verify on the command line).
// The bound by on-set points against the same exhaustive search.
#include "Engine/ExactMin.h"
#include "Engine/PointBound.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <sstream>

#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

// A multi-output implicant as the (output, minterm) pairs it covers, bit
// 2^n * output + minterm (at most 64 pairs), and its literal count.
struct Implicant {
    std::uint64_t covers = 0;
    std::uint32_t literals = 0;
};

// The primes by enumeration over every cube and output set.
std::vector<Implicant> primesOf(const std::vector<test::OutputTruth>& truth, std::uint32_t n) {
    const std::uint32_t m = static_cast<std::uint32_t>(truth.size());
    std::uint32_t cubes = 1;
    for (std::uint32_t i = 0; i < n; ++i) cubes *= 3;
    auto implicant = [&](std::uint32_t care, std::uint32_t value, std::uint32_t S) {
        for (std::uint32_t j = 0; j < m; ++j)
            for (std::uint32_t x = 0; x < (1u << n); ++x)
                if (((S >> j) & 1u) && truth[j].off[x] && (x & care) == value) return false;
        return true;
    };
    std::vector<Implicant> primes;
    for (std::uint32_t k = 0; k < cubes; ++k) {
        std::uint32_t care = 0, value = 0;
        for (std::uint32_t i = 0, d = k; i < n; ++i, d /= 3) {
            if (d % 3 == 2) continue;
            care |= 1u << i;
            value |= (d % 3) << i;
        }
        for (std::uint32_t S = 1; S < (1u << m); ++S) {
            if (!implicant(care, value, S)) continue;
            bool prime = true;
            for (std::uint32_t j = 0; j < m && prime; ++j)
                prime = ((S >> j) & 1u) || !implicant(care, value, S | (1u << j));
            for (std::uint32_t i = 0; i < n && prime; ++i)
                if ((care >> i) & 1u) prime = !implicant(care & ~(1u << i), value & ~(1u << i), S);
            if (!prime) continue;
            Implicant p;
            p.literals = static_cast<std::uint32_t>(std::popcount(care));
            for (std::uint32_t j = 0; j < m; ++j)
                for (std::uint32_t x = 0; x < (1u << n); ++x)
                    if (((S >> j) & 1u) && truth[j].on[x] && (x & care) == value) p.covers |= std::uint64_t{1} << ((j << n) + x);
            primes.push_back(p);
        }
    }
    return primes;
}

// The fewest primes covering every on-set pair, and the fewest literals of
// such a cover: depth-limited search, branching on the primes that cover the
// lowest uncovered pair (every cover holds one of them).
struct Minimum {
    std::uint32_t terms = 0;
    std::uint32_t literals = 0;
};

void search(const std::vector<Implicant>& primes, std::uint64_t left, std::uint32_t depth, std::uint32_t literals,
            std::uint32_t& best) {
    if (left == 0) {
        best = std::min(best, literals);
        return;
    }
    if (depth == 0) return;
    const std::uint64_t lowest = left & (~left + 1);
    for (const Implicant& p : primes)
        if (p.covers & lowest) search(primes, left & ~p.covers, depth - 1, literals + p.literals, best);
}

Minimum minimumOf(const PLA& pla) {
    const auto truth = test::truthOf(pla);
    const auto primes = primesOf(truth, pla.nInputs);
    std::uint64_t all = 0;
    for (std::uint32_t j = 0; j < truth.size(); ++j)
        for (std::uint32_t x = 0; x < truth[j].on.size(); ++x)
            if (truth[j].on[x]) all |= std::uint64_t{1} << ((j << pla.nInputs) + x);
    for (std::uint32_t k = 0;; ++k) {
        std::uint32_t best = ~0u;
        search(primes, all, k, 0, best);
        if (best != ~0u) return {k, best};
    }
}

// ExactMin writes "implpool.pla" and "trials.csv" into the current directory.
class ExactMinTest : public testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    test::TempDir dir;
    std::filesystem::path previous;
};

TEST_F(ExactMinTest, MinimumOfRandomFunctionsOfEveryTypeMatchesExhaustiveSearch) {
    for (const std::string type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            const std::uint32_t n = 2 + seed % 4, m = std::min(1 + seed % 3, n == 5 ? 2u : 3u);
            const std::string text = test::randomPLAText(n, m, 3 + seed % 8, type, seed);
            PLA source = test::makePLA(text);
            const PLA original = source;
            const Minimum expected = minimumOf(original);
            // Both tables: the on-set split along the primes, and on-set points.
            for (const std::uint64_t split : {DefaultSplitLimit, std::uint64_t{0}}) {
                PLA copy = source;
                ExactMin exact(copy);
                exact.splitLimit = split;
                const PLA result = exact.Run();
                const std::string where =
                    "type " + type + " seed " + std::to_string(seed) + " split " + std::to_string(split) + "\n" + text;
                EXPECT_EQ(test::coverFault(result, test::truthOf(original)), "") << where;
                EXPECT_EQ(result.size(), expected.terms) << where;
                EXPECT_LE(result.LiteralCount(), expected.literals) << where;
                EXPECT_TRUE(exact.proven()) << where;
                EXPECT_EQ(exact.lowerBound(), expected.terms) << where;
            }
        }
    }
}

TEST_F(ExactMinTest, PointTablesProveTheMinimumOfWiderRandomFunctions) {
    // The point tables start from a row per on-set cube that one prime must
    // contain whole; a row too strong would lift the bound above the
    // minimum, one too weak would leave it short or the result unproven.
    struct Shape {
        std::uint32_t inputs, outputs;
    };
    for (const Shape shape : {Shape{6, 1}, Shape{5, 2}, Shape{4, 3}}) {
        for (const std::string type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
            for (std::uint32_t seed = 1; seed <= 8; ++seed) {
                const std::string text =
                    test::randomPLAText(shape.inputs, shape.outputs, 6 + seed, type, 100 * shape.inputs + seed);
                PLA source = test::makePLA(text);
                const PLA original = source;
                const Minimum expected = minimumOf(original);
                ExactMin exact(source);
                exact.splitLimit = 0;
                const PLA result = exact.Run();
                const std::string where = "type " + type + " seed " + std::to_string(seed) + "\n" + text;
                EXPECT_EQ(test::coverFault(result, test::truthOf(original)), "") << where;
                EXPECT_EQ(result.size(), expected.terms) << where;
                EXPECT_TRUE(exact.proven()) << where;
                EXPECT_EQ(exact.lowerBound(), expected.terms) << where;
            }
        }
    }
}

TEST(PointBound, NeverExceedsTheMinimumAndIsPositiveOnANonEmptyOnSet) {
    for (const std::string type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            const std::uint32_t n = 2 + seed % 4, m = std::min(1 + seed % 3, n == 5 ? 2u : 3u);
            const std::string text = test::randomPLAText(n, m, 3 + seed % 8, type, seed);
            const PLA original = test::makePLA(text);
            const Minimum expected = minimumOf(original);
            // Every pair compared first, and no budget: the points in cube order.
            for (const std::uint64_t work : {DefaultPointBoundWork, std::uint64_t{0}}) {
                PLA source = original;
                const std::uint64_t bound = PointBound(source, work);
                const std::string where = "type " + type + " seed " + std::to_string(seed) + " work " +
                                          std::to_string(work) + "\n" + text;
                EXPECT_LE(bound, expected.terms) << where;
                EXPECT_EQ(bound > 0, expected.terms > 0) << where;
            }
        }
    }
}

TEST(PointBound, ReachesTheMinimumOfParity) {
    // No two on-set minterms of a parity function share a term.
    for (std::uint32_t n = 1; n <= 4; ++n) {
        std::string text = ".i " + std::to_string(n) + "\n.o 1\n";
        for (std::uint32_t x = 0; x < (1u << n); ++x) {
            if (std::popcount(x) % 2 == 0) continue;
            for (std::uint32_t i = 0; i < n; ++i) text += (x >> i) & 1u ? '1' : '0';
            text += " 1\n";
        }
        PLA source = test::makePLA(text + ".e\n");
        EXPECT_EQ(PointBound(source), std::uint64_t{1} << (n - 1)) << n;
    }
}

TEST_F(ExactMinTest, BoundsEndWithACoverThatIsNotProven) {
    const std::string text = test::randomPLAText(5, 3, 10, "fd", 7);
    for (const bool primesBound : {true, false}) {
        PLA source = test::makePLA(text);
        const PLA original = source;
        ExactMin exact(source);
        if (primesBound)
            exact.primeLimit = 2;
        else
            exact.rowLimit = 2;
        const PLA result = exact.Run();
        EXPECT_EQ(test::coverFault(result, test::truthOf(original)), "") << primesBound;
        EXPECT_LE(exact.lowerBound(), result.size()) << primesBound;
        EXPECT_GT(exact.lowerBound(), 0u) << primesBound;
        EXPECT_EQ(exact.proven(), exact.lowerBound() == result.size()) << primesBound;
    }
}

TEST_F(ExactMinTest, PoolDumpHoldsThePrimesAndIsRepeatable) {
    const std::string text = test::randomPLAText(5, 3, 10, "fr", 11);
    std::string first;
    for (int run = 0; run < 2; ++run) {
        PLA source = test::makePLA(text);
        ExactMin exact(source);
        exact.Run();
        const std::string pool = test::readFile(dir.path() / "implpool.pla");
        if (run == 0) first = pool;
        EXPECT_EQ(pool, first);
        EXPECT_NE(pool.find(".p " + std::to_string(exact.primeCount()) + "\n"), std::string::npos);
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(ExactCli, ReportsAProvenMinimumAndAVerifiedResult) {
    test::TempDir dir;
    // Output 0 is a c' + a b, output 1 is b c.
    dir.write("s.pla", ".i 3\n.o 2\n.type fr\n1-0 1~\n11- 1~\n101 0~\n0-- 0~\n-11 ~1\n-0- ~0\n--0 ~0\n.e\n");
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"-CP", "1"}, {"-t", "100"}}) {
        std::vector<std::string> args = {"-exact", "s.pla", "d.pla"};
        args.insert(args.begin(), extra.begin(), extra.end());
        const auto r = test::runProgram("kaon", args, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        const auto l = lines(r.out);
        ASSERT_GE(l.size(), 7u);
        EXPECT_EQ(l[2], "Result terms: 3");
        EXPECT_EQ(l[6], "Exact: proven minimum");
        EXPECT_EQ(test::runProgram("kaon-verify", {"s.pla", "d.pla"}, dir.path()).out, "equivalent\n");
        std::string log = test::readFile(dir.path() / "trials.csv");
        EXPECT_EQ(std::count(log.begin(), log.end(), ';'), 2) << log;
        std::filesystem::remove(dir.path() / "trials.csv");
    }
}

TEST(ExactCli, AMinimumOfPrimesThatKeepTheirOutputsNeedsNoOffSet) {
    // An OR of 24 two-literal products on their own inputs: the primes are
    // the products, while the off-set takes 2^24 cubes, far past -mem 64.
    test::TempDir dir;
    std::string text = ".i 48\n.o 1\n";
    for (std::uint32_t k = 0; k < 48; k += 2) {
        std::string cube(48, '-');
        cube[k] = cube[k + 1] = '1';
        text += cube + " 1\n";
    }
    dir.write("s.pla", text + ".e\n");
    const auto r = test::runProgram("kaon", {"-exact", "-mem", "64", "s.pla", "d.pla"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[2], "Result terms: 24");
    EXPECT_EQ(l[6], "Exact: proven minimum");
}

TEST(ExactCli, InconsistentSourceEndsWithStatusOne) {
    test::TempDir dir;
    dir.write("s.pla", ".i 2\n.o 1\n.type fr\n1- 1\n11 0\n.e\n");
    const auto r = test::runProgram("kaon", {"-exact", "s.pla", "d.pla"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("KAON Exception: Exact: on-set and off-set are not orthogonal"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kaon
