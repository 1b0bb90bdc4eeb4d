#include "Engine/KaonAlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Kernel/Exceptions.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::makePLA;

// KaonAlg writes "implpool.pla" and "trials.csv" into the current directory.
class KaonAlgTest : public testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    // Google Test calls this before the fixture's members are destroyed, so the process has left
    // the directory by the time dir goes away.
    void TearDown() override { std::filesystem::current_path(previous); }

    // A later run in the same test replaces the dump, so text needed for a comparison has to be
    // copied out first.
    std::string pool() const { return test::readFile(dir.path() / "implpool.pla"); }

    test::TempDir dir;
    std::filesystem::path previous;
};

// Field order matters: tests fill this by position as well as by name, and designated initialisers
// must follow the declaration order. Options{4, 2, 1, -1} is expansion 4, reduction 2, one
// iteration, ratio -1 and the default depth 50.
struct Options {
    std::int32_t expansion = 1;
    std::int32_t reduction = 1;
    std::int32_t iterations = 1;
    std::int32_t cdfc = 0;
    std::int32_t depth = 50;
};

PLA minimise(PLA& source, const Options& o = {}) {
    KaonAlg alg(source);
    alg.expansionMethod = o.expansion;
    alg.reductionMethod = o.reduction;
    alg.iterations = o.iterations;
    alg.cdfcRatio = o.cdfc;
    alg.depthFactor = o.depth;
    return alg.Run();
}

// For every stored expansion method (3 exhaustive, 4 scatter) and every
// reduction method, the result covers random functions of every source type,
// as enumeration over the minterms says.
class KaonAlgMethods : public KaonAlgTest,
                       public testing::WithParamInterface<std::tuple<std::int32_t, std::int32_t>> {};

TEST_P(KaonAlgMethods, ResultIsACoverOfRandomFunctions) {
    const auto [expansion, reduction] = GetParam();
    // The exhaustive expansion grows with the factorial of the removable
    // literals, so it gets the smaller functions.
    const std::uint32_t maxInputs = expansion == 3 ? 6 : 10;
    for (const char* type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            // The remainder keeps the size between 2 and maxInputs, and the reduction method
            // shifts it, so the methods meet different sizes for one seed. With maxInputs 6, seed
            // 4 and reduction 2, 14 % 5 = 4 gives 6 inputs.
            const std::uint32_t nInputs = 2 + (seed * 3 + static_cast<std::uint32_t>(reduction)) % (maxInputs - 1);
            const std::uint32_t nOutputs = 1 + seed % 4;
            const std::string text = test::randomPLAText(nInputs, nOutputs, 3 + 4 * seed, type, seed * 101 + nInputs);
            SCOPED_TRACE(text);
            PLA source = makePLA(text);
            const auto truth = test::truthOf(source);
            const PLA result = minimise(source, {expansion, reduction});
            EXPECT_EQ(test::coverFault(result, truth), "");
            EXPECT_EQ(result.nInputs, nInputs);
            EXPECT_EQ(result.nOutputs, nOutputs);
        }
    }
}

// Five expansion and four reduction methods make 20 cases, with names such as IE3_IR2; Google Test
// needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(All, KaonAlgMethods, testing::Combine(testing::Values(0, 1, 2, 3, 4), testing::Values(0, 1, 2, 3)),
                         [](const auto& p) {
                             return "IE" + std::to_string(std::get<0>(p.param)) + "_IR" +
                                    std::to_string(std::get<1>(p.param));
                         });

TEST_F(KaonAlgTest, KeepsAnOnSetTermThatAWiderTermWithAnUndefinedOutputContains) {
    // In an fd file the '0' reads as '~': "1- 1~" must not swallow "11 11",
    // which alone puts minterm 11 into the on-set of output 1.
    PLA source = makePLA(".i 2\n.o 2\n1- 10\n11 11\n.e\n");
    const auto truth = test::truthOf(source);
    const PLA result = minimise(source);
    EXPECT_EQ(test::coverFault(result, truth), "");
}

TEST_F(KaonAlgTest, OnSetsListedBeforeTheContainedTermsGoStillCover) {
    // The consistency check lists the on-sets while the repeated and the
    // contained terms are still there; the run removes them before it packs
    // the covering's rows, which must follow the terms, not the old lists
    // (FC-Min, unlike CD-Search, leaves the lists it read in place).
    for (const std::int32_t cdfc : {0, 50}) {
        PLA source = makePLA(".i 1\n.o 2\n.type fd\n0 01\n1 -0\n- 1~\n0 ~~\n0 01\n.e\n");
        const auto truth = test::truthOf(source);
        ASSERT_TRUE(source.isConsistent());
        const PLA result = minimise(source, {.cdfc = cdfc});
        EXPECT_EQ(test::coverFault(result, truth), "") << "CD/FC ratio " << cdfc;
    }
}

// The only cube has no literal left to remove and nothing in the off-set limits it, so one term
// must come back unchanged.
TEST_F(KaonAlgTest, UniversalOnSetCubeWithEmptyOffSet) {
    PLA source = makePLA(".i 2\n.o 1\n-- 1\n.e\n");
    const PLA result = minimise(source);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.Terms().front().im(), "--");
    EXPECT_EQ(result.Terms().front().omString(), "1");
}

TEST_F(KaonAlgTest, PoolDumpIsTheRawGeneratorOutput) {
    PLA source = makePLA(".i 2\n.o 1\n.type fr\n11 1\n00 0\n.e\n");
    minimise(source, {.iterations = 2});
    // Each of the two iterations adds "-1" and "1-", the widest cubes that hold 11 and still miss
    // 00. The repeats are expected, so dropping equal terms before the dump would fail here.
    EXPECT_EQ(pool(), ".i 2\n.o 1\n.p 4\n.type f\n-1 1\n1- 1\n-1 1\n1- 1\n.e\n");
}

// Both runs happen in one process, so random state carried over from the first run into the second
// would show up as a different pool.
TEST_F(KaonAlgTest, SameInputAndOptionsWriteTheSamePool) {
    const std::string text = test::randomPLAText(9, 3, 40, "fd", 7);
    for (const Options& o : {Options{}, Options{2, 3, 2, 0}, Options{4, 2, 1, -1}, Options{1, 1, 2, 50},
                             Options{3, 3, 1, 50, 0}}) {
        PLA first = makePLA(text);
        minimise(first, o);
        const std::string once = pool();
        PLA second = makePLA(text);
        minimise(second, o);
        EXPECT_EQ(pool(), once);
        // Guards the comparison above: two empty dumps would be equal too.
        EXPECT_NE(once.find(".p "), std::string::npos);
    }
}

TEST_F(KaonAlgTest, ResultTakesTheSourceNamesAndThePoolDumpHasNone) {
    PLA source = makePLA(".i 3\n.o 2\n.ilb a b c\n.ob p q\n1-0 10\n011 01\n.e\n");
    const PLA result = minimise(source);
    EXPECT_EQ(result.inputNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(result.outputNames, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(pool().find(".ilb"), std::string::npos);
    EXPECT_EQ(pool().find(".ob"), std::string::npos);
}

TEST_F(KaonAlgTest, NegativeRatioRunsCDSearch) {
    PLA source = makePLA(".i 2\n.o 1\n.type fr\n11 1\n00 0\n.e\n");
    const auto truth = test::truthOf(source);
    const PLA result = minimise(source, {.cdfc = -3});
    EXPECT_EQ(test::coverFault(result, truth), "");
}

// FC-Min's implicants, scatter-expanded in place, once per iteration: with
// depth factor 0 "11" and "10" stay apart and widen to "-1" and "1-"; with
// any other depth factor they merge into "1-".
TEST_F(KaonAlgTest, PositiveRatioRunsFCMinAndScattersItsOutput) {
    const std::string text = ".i 2\n.o 1\n.type fr\n11 1\n10 1\n00 0\n.e\n";
    PLA separate = makePLA(text);
    minimise(separate, {.iterations = 2, .cdfc = 150, .depth = 0});
    // Raising the first literal of "11" gives "-1", which misses 00, while for "10" it gives "-0",
    // which hits 00, so only its second literal goes. Two terms over two iterations make four.
    EXPECT_EQ(pool(), ".i 2\n.o 1\n.p 4\n.type f\n-1 1\n1- 1\n-1 1\n1- 1\n.e\n");
    PLA merged = makePLA(text);
    minimise(merged, {.cdfc = 50});
    // The merged "1-" cannot lose its last literal, since "--" would contain 00.
    EXPECT_EQ(pool(), ".i 2\n.o 1\n.p 1\n.type f\n1- 1\n.e\n");
}

// FC-Min with and without groups gives a cover of random functions of every
// source type, as enumeration over the minterms says.
TEST_F(KaonAlgTest, FCMinResultIsACoverOfRandomFunctions) {
    for (const char* type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            // Innermost, so each random function is tried with both depth factors; the source is
            // parsed again for each run.
            for (const std::int32_t depth : {0, 50}) {
                // Seeds 1 to 8 give 7, 3, 8, 4, 9, 5, 10 and 6 inputs, so each size from 3 to 10
                // comes up once per type.
                const std::uint32_t nInputs = 2 + (seed * 5) % 9;
                const std::uint32_t nOutputs = 1 + seed % 4;
                const std::string text = test::randomPLAText(nInputs, nOutputs, 3 + 4 * seed, type, seed * 31 + nInputs);
                SCOPED_TRACE(text + " DF " + std::to_string(depth));
                PLA source = makePLA(text);
                const auto truth = test::truthOf(source);
                const PLA result = minimise(source, {.cdfc = 50, .depth = depth});
                EXPECT_EQ(test::coverFault(result, truth), "");
            }
        }
    }
}

struct FailureCase {
    const char* name;
    Options options;
    const char* message;
};

class KaonAlgFailure : public KaonAlgTest, public testing::WithParamInterface<FailureCase> {};

// Fails before anything runs: the source is untouched and no pool is written.
TEST_P(KaonAlgFailure, FailsBeforeTouchingAnything) {
    // "1-" contains "11", so a step that drops contained terms would leave one term and show in
    // the size check below.
    PLA source = makePLA(".i 2\n.o 1\n11 1\n1- 1\n.e\n");
    try {
        minimise(source, GetParam().options);
        // FAIL returns from the test instead of throwing, so it does not end up in the handler
        // below.
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.getMessage(), GetParam().message);
    }
    EXPECT_EQ(source.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "implpool.pla"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KaonAlgFailure,
    testing::Values(FailureCase{"NegativeIterations", {.iterations = -1}, "Runtime Exception: KaonAlg: Negative iteration count"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(KaonAlgTest, NoIterationsLeaveAnEmptyPoolThatCannotCoverAnOnSet) {
    PLA source = makePLA(".i 2\n.o 1\n11 1\n.e\n");
    try {
        minimise(source, {.iterations = 0});
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.getMessage(), "Runtime Exception: Cover::Run: the implicant pool is empty but the on-set is not");
    }
    // The dump is written before covering starts, so it exists, with no terms, even though the run
    // then throws.
    EXPECT_EQ(pool(), ".i 2\n.o 1\n.p 0\n.type f\n.e\n");
}

// An empty pool is an error only when there is an on-set to cover; here the source has just an
// off-set term, so the run succeeds with no terms.
TEST_F(KaonAlgTest, NoIterationsAndAnEmptyOnSetGiveAnEmptyResult) {
    PLA source = makePLA(".i 2\n.o 1\n.type fr\n00 0\n.e\n");
    const PLA result = minimise(source, {.iterations = 0});
    EXPECT_EQ(result.size(), 0u);
}

}  // namespace
}  // namespace kaon
