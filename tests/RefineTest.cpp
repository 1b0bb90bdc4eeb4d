// The improvement loop: a correct cover by minterm truth tables on small
// random functions of every type, never more terms than its start, the same
// result every run; the exact mode's fallback runs it.
#include "Engine/Refine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/ExactMin.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
#include "Kernel/TextOut.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

// Gives the cover as file text, so two covers compare equal only if their terms are written alike
// and in the same order.
std::string textOf(const PLA& pla) {
    std::string text;
    TextOut out(text);
    WritePLA(out, pla);
    return text;
}

TEST(Refine, RandomFunctionsOfEveryTypeGiveACoverNoLargerThanItsStart) {
    for (const std::string type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            // Gives 2 to 7 inputs and 1 to 3 outputs, few enough to check against a full truth
            // table; seed 5 gives 7 inputs and 3 outputs.
            const std::uint32_t n = 2 + seed % 6, m = 1 + seed % 3;
            const std::string text = test::randomPLAText(n, m, 4 + seed % 12, type, seed);
            const std::string where = "type " + type + " seed " + std::to_string(seed) + "\n" + text;
            PLA source = test::makePLA(text);
            const auto truth = test::truthOf(source);
            const PLA start = MergedOnSet(source);
            // The start has to be correct itself, or a fault in the result could not be laid to
            // Refine.
            ASSERT_EQ(test::coverFault(start, truth), "") << where;
            Refine refine(source);
            const PLA result = refine.Run(start);
            EXPECT_EQ(test::coverFault(result, truth), "") << where;
            EXPECT_LE(result.size(), start.size()) << where;
            EXPECT_GE(refine.passes(), 1u) << where;
        }
    }
}

TEST(Refine, AMinimumCoverStaysMinimumAndEveryRunIsTheSame) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const std::string text = test::randomPLAText(5, 2, 12, "fd", seed);
        PLA source = test::makePLA(text);
        // The exact run works on its own copy, so source stays as parsed for the Refine runs
        // below.
        PLA exactSource = source;
        test::TempDir dir;
        const auto previous = std::filesystem::current_path();
        // The exact mode can write implpool.pla into the current directory, so it runs inside the
        // temporary one. The old path is restored before the ASSERT below, which would otherwise
        // leave the test there on failure.
        std::filesystem::current_path(dir.path());
        ExactMin exact(exactSource);
        const PLA minimum = exact.Run();
        std::filesystem::current_path(previous);
        ASSERT_TRUE(exact.proven()) << text;

        const PLA fromMinimum = Refine(source).Run(minimum);
        // A proven minimum leaves no room for a smaller cover, and Refine may not return a larger
        // one, so the sizes must be equal.
        EXPECT_EQ(fromMinimum.size(), minimum.size()) << text;
        EXPECT_EQ(test::coverFault(fromMinimum, test::truthOf(source)), "") << text;
        const PLA start = MergedOnSet(source);
        EXPECT_EQ(textOf(Refine(source).Run(start)), textOf(Refine(source).Run(start))) << text;
    }
}

TEST(Refine, PastTheDeadlineTheFirstPrimeCoverIsTheResult) {
    const std::string text = test::randomPLAText(6, 3, 14, "fr", 5);
    PLA source = test::makePLA(text);
    const PLA start = MergedOnSet(source);
    Refine refine(source);
    // So short a deadline has passed before the first improvement pass ends, hence the count of 0;
    // the result must still be a correct cover no larger than the start.
    refine.deadline = 1e-9;
    const PLA result = refine.Run(start);
    EXPECT_EQ(refine.passes(), 0u);
    EXPECT_EQ(test::coverFault(result, test::truthOf(source)), "");
    EXPECT_LE(result.size(), start.size());
}

TEST(Refine, AStartMeetingTheOffSetIsRefused) {
    // Input 11 lies in the on-set cube 1- and is also listed as off, so no cover can satisfy both.
    PLA source = test::makePLA(".i 2\n.o 1\n.type fr\n1- 1\n11 0\n.e\n");
    try {
        Refine(source).Run(MergedOnSet(source));
        FAIL() << "no exception";
    } catch (const KaonException& e) {
        EXPECT_EQ(e.getMessage(), "KAON Exception: Exact: on-set and off-set are not orthogonal");
    }
}

TEST(Refine, TheExactModesFallbackIsTheRefinedOnSet) {
    test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        const std::string text = test::randomPLAText(6, 3, 16, "fd", seed);
        PLA source = test::makePLA(text);
        PLA copy = source;
        ExactMin exact(source);
        // A limit of two primes pushes the exact run into its fallback, whose result is compared
        // with a direct Refine run below.
        exact.primeLimit = 2;
        const PLA result = exact.Run();
        // Proven only where the bound from on-set points reaches the result.
        EXPECT_EQ(exact.proven(), exact.lowerBound() == result.size()) << text;
        EXPECT_LE(exact.lowerBound(), result.size()) << text;
        // The copy needs the same clean-up for the texts to match: the fallback starts from the
        // merged on-set left after contained terms are removed.
        copy.RemoveContainedTerms();
        const PLA start = MergedOnSet(copy);
        EXPECT_EQ(textOf(result), textOf(Refine(copy).Run(start))) << text;
        // Read before the next seed, whose run writes to the same file name. The loop uses EXPECT,
        // so a mismatch does not skip restoring the path.
        EXPECT_EQ(test::readFile(dir.path() / "implpool.pla"), textOf(start)) << text;
    }
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace kaon
