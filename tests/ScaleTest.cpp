// Sizes far beyond the benchmarks: a covering problem of 100,000 columns,
// branch-and-bound searches hundreds of levels deep, and a function of 5,000
// inputs. The searches run on a thread with a small stack, so a recursion
// once per column, level or input would overflow it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Apps/KaonVerify/Checker.h"
#include "Covering/Aura.h"
#include "Covering/LagBaBCover.h"
#include "Covering/Solvers.h"
#include "Engine/Primes.h"
#include "Kernel/PLAFile.h"
#include "Support/CoveringFixtures.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

constexpr std::size_t kSmallStack = 256 * 1024;
constexpr std::size_t kTinyStack = 64 * 1024;

// Runs f on a thread of its own with a stack of the given size; an exception
// f throws is rethrown here.
void runOnStack(std::size_t stackBytes, const std::function<void()>& f) {
    struct Job {
        const std::function<void()>* f;
        std::exception_ptr error;
    } job{&f, nullptr};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            try {
                (*j->f)();
            } catch (...) {
                j->error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    if (job.error) std::rethrow_exception(job.error);
}

// 1,000 rows and 100,000 columns of three rows each, costs 1 to 7; column r
// covers row r, so every row has a column.
CovMatrix hundredThousandColumns() {
    constexpr std::uint32_t rows = 1000, columns = 100000;
    CovMatrixBuilder entries(rows, columns);
    std::mt19937 gen(16);
    std::uniform_int_distribution<std::uint32_t> row(0, rows - 1);
    for (std::uint32_t c = 0; c < columns; ++c) {
        if (c < rows) entries.set(c, c);
        for (int k = 0; k < 3; ++k) entries.set(row(gen), c);
    }
    CovMatrix m = entries.build();
    for (std::uint32_t c = 0; c < columns; ++c) m.costs[c] = static_cast<std::int32_t>(1 + c % 7);
    return m;
}

// k disjoint triangles (three rows, each covered by two of three unit-cost
// columns): no reduction applies, every triangle needs a branch, and the
// first dive of a depth-first search takes one column per triangle.
CovMatrix triangles(std::uint32_t k) {
    CovMatrixBuilder entries(3 * k, 3 * k);
    for (std::uint32_t t = 0; t < k; ++t) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            entries.set(3 * t + i, 3 * t + i);
            entries.set(3 * t + i, 3 * t + (i + 1) % 3);
        }
    }
    return entries.build();
}

// k disjoint four-cycles (row i of a cycle covered by its columns i and
// i + 1): no reduction applies at the root, and the independent rows already
// bound the cost at 2k, so an exact search ends soon after its first dive,
// which branches once per cycle.
CovMatrix fourCycles(std::uint32_t k) {
    CovMatrixBuilder entries(4 * k, 4 * k);
    for (std::uint32_t t = 0; t < k; ++t) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            entries.set(4 * t + i, 4 * t + i);
            entries.set(4 * t + i, 4 * t + (i + 1) % 4);
        }
    }
    return entries.build();
}

TEST(Scale, HundredThousandColumnsEndWithACoverOnASmallStack) {
    const CovMatrix m = hundredThousandColumns();
    for (const int method : {0, 1, 3, 4}) {
        SolveOutcome outcome;
        SolveLimits limits;
        limits.seconds = 1;
        limits.costAware = true;
        runOnStack(kSmallStack, [&] { outcome = SolveCoveringWithin(m, method, limits); });
        EXPECT_TRUE(test::covers(m, outcome.columns)) << "method " << method;
        EXPECT_EQ(outcome.cost, test::costOf(m, outcome.columns)) << "method " << method;
        EXPECT_LE(outcome.lowerBound, outcome.cost) << "method " << method;
    }
}

// 400 levels of Aura-II took over 64 KiB of stack when each level was a call.
TEST(Scale, ExactSearchesHundredsOfLevelsDeepOnATinyStack) {
    const CovMatrix cycles = fourCycles(400);
    std::vector<std::int32_t> aura, lagrangean;
    std::size_t depth = 0;
    runOnStack(kTinyStack, [&] {
        Aura solver(cycles);
        aura = solver.Solve();
        depth = solver.stats().maxDepth;
    });
    EXPECT_TRUE(test::covers(cycles, aura));
    EXPECT_EQ(test::costOf(cycles, aura), 800);
    EXPECT_GE(depth, 400U);
    const CovMatrix m = triangles(400);
    runOnStack(kTinyStack, [&] {
        LagBaBCover solver(m);
        solver.setTimeLimit(0.5);
        lagrangean = solver.Solve();
    });
    EXPECT_TRUE(test::covers(m, lagrangean));
}

// x0', x0 x1', x0 x1 x2', ..., x0 x1 ... x(n-1): the whole space, cut into
// n + 1 cubes. The unate recursion splits on x0, then x1, ...: n levels
// deep, and a level took 304 bytes of stack when each was a call.
TEST(Scale, PrimesOfAThousandLevelRecursionOnASmallStack) {
    constexpr std::uint32_t n = 1000;
    std::string text = ".i 1000\n.o 1\n.type f\n";
    std::string row(n, '-');
    for (std::uint32_t k = 0; k <= n; ++k) {
        if (k < n) row[k] = '0';
        text += row + " 1\n";
        if (k < n) row[k] = '1';
    }
    PLA source = test::makePLA(text + ".e\n");
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    bool done = false;
    runOnStack(kSmallStack, [&] { done = Primes(source, pool).Run(); });
    ASSERT_TRUE(done);
    EXPECT_EQ(test::rowsOf(pool), std::vector<std::string>{std::string(n, '-') + " 1"});
}

// 5,000 inputs, 3 outputs and 40 terms of 4 to 8 literals over 16 inputs
// spread across the width: every pass of the minimiser runs on full-width cubes.
std::string wideFunction() {
    constexpr std::uint32_t inputs = 5000;
    std::mt19937 gen(5);
    std::string text = ".i 5000\n.o 3\n.p 40\n";
    for (int t = 0; t < 40; ++t) {
        std::string row(inputs, '-');
        const int literals = 4 + static_cast<int>(gen() % 5);
        for (int k = 0; k < literals; ++k) row[(gen() % 16 * 311 + 7) % inputs] = "01"[gen() % 2];
        std::string outputs;
        for (int o = 0; o < 3; ++o) outputs += "01"[gen() % 2];
        if (outputs == "000") outputs = "100";
        text += row + ' ' + outputs + '\n';
    }
    return text + ".e\n";
}

TEST(Scale, FiveThousandInputsMinimiseToAProvenResult) {
    test::TempDir dir;
    const auto source = dir.write("wide.pla", wideFunction());
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-seed", "1"}, std::vector<std::string>{"-exact", "-t", "10", "-seed", "1"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"wide.pla", "result.pla"});
        const test::CommandResult run = test::runProgram("kaon", args, dir.path());
        ASSERT_EQ(run.status, 0) << options[0] << ": " << run.err;
        PLA sourcePla, resultPla;
        ReadPLA(source.string(), sourcePla);
        ReadPLA((dir.path() / "result.pla").string(), resultPla);
        const verify::Function truth = verify::FunctionOf(sourcePla);
        const verify::Function got = verify::FunctionOf(resultPla);
        const verify::Verdict verdict = verify::Check(truth, got);
        EXPECT_EQ(verdict.text(truth, got), "equivalent") << options[0];
    }
}

}  // namespace
}  // namespace kaon
