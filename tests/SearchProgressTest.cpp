#include "Covering/SearchProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Covering/Aura.h"
#include "Covering/FastCover.h"
#include "Covering/LagBaBCover.h"
#include "Support/CoveringFixtures.h"

namespace kaon {
namespace {

// What was written to a temporary file.
std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    return text;
}

const std::string kCleared = "\r" + std::string(60, ' ') + "\r";

TEST(SearchProgress, LineNamesNodesBestCoverAndBound) {
    struct Case {
        std::uint64_t nodes;
        std::int64_t best, bound;
        const char* line;
    };
    const std::vector<Case> cases = {
        {0, -1, 0, "nodes 0  best -  bound 0   "},
        {17, 31, 29, "nodes 17  best 31  bound 29   "},
        {123456789012, 427, 427, "nodes 123456789012  best 427  bound 427   "},
    };
    for (const Case& c : cases) EXPECT_EQ(SearchProgress::Line(c.nodes, c.best, c.bound), c.line);
}

TEST(SearchProgress, ReadsTheClockEverySixteenNodesAndShowsOncePerSecondAfterTheFirst) {
    std::vector<double> readings = {0.0, 0.5, 1.0, 1.5, 1.9, 2.0, 3.5};
    std::size_t reads = 0;
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    std::vector<int> dueAt;
    {
        SearchProgress progress([&] { return readings[reads++]; }, sink);
        EXPECT_EQ(reads, 1u);
        for (int node = 1; node <= 16 * 6; ++node) {
            if (progress.due()) dueAt.push_back(node);
            EXPECT_EQ(reads, 1u + static_cast<std::size_t>(node / 16));
        }
        EXPECT_EQ(contents(sink), "");
        progress.show(96, 12, 10);
        EXPECT_EQ(contents(sink), "\rnodes 96  best 12  bound 10   ");
    }
    // At 1.0 (a second in), 2.0 and 3.5; not at 1.5 or 1.9.
    EXPECT_EQ(dueAt, (std::vector<int>{32, 80, 96}));
    EXPECT_EQ(contents(sink), "\rnodes 96  best 12  bound 10   " + kCleared);
    std::fclose(sink);
}

TEST(SearchProgress, NothingShownLeavesNothingToClear) {
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    { SearchProgress progress([] { return 0.0; }, sink); }
    EXPECT_EQ(contents(sink), "");
    std::fclose(sink);
}

// The lines written to sink, each checked for the one format "nodes N  best
// B  bound L   ", a bound no higher than the optimum nor the best cover, and
// the line cleared at the end.
std::size_t checkedLines(std::FILE* sink, std::int64_t optimum) {
    std::string text = contents(sink);
    EXPECT_GE(text.size(), kCleared.size());
    if (text.size() < kCleared.size()) return 0;
    EXPECT_EQ(text.substr(text.size() - kCleared.size()), kCleared);
    text.resize(text.size() - kCleared.size());
    EXPECT_FALSE(text.empty());
    if (text.empty()) return 0;
    EXPECT_EQ(text.front(), '\r');
    const auto isNumber = [](const std::string& x) {
        return !x.empty() && x.find_first_not_of("0123456789") == std::string::npos;
    };
    std::size_t lines = 0;
    std::uint64_t lastNodes = 0;
    std::istringstream all(text.substr(1));
    for (std::string piece; std::getline(all, piece, '\r');) {
        std::istringstream in(piece);
        std::string nodesWord, count, bestWord, best, boundWord, bound;
        in >> nodesWord >> count >> bestWord >> best >> boundWord >> bound;
        EXPECT_EQ(piece, "nodes " + count + "  best " + best + "  bound " + bound + "   ");
        EXPECT_TRUE(isNumber(count) && isNumber(bound) && (best == "-" || isNumber(best))) << piece;
        if (!isNumber(count) || !isNumber(bound)) continue;
        EXPECT_GE(std::stoull(count), lastNodes);
        lastNodes = std::stoull(count);
        EXPECT_LE(std::stoll(bound), optimum);
        if (isNumber(best)) {
            EXPECT_LE(std::stoll(bound), std::stoll(best));
            EXPECT_GE(std::stoll(best), optimum);
        }
        ++lines;
    }
    return lines;
}

// Every line the searches write has the one format, a bound no higher than
// the optimum and no higher than the best cover; the covers stay the same.
TEST(SearchProgress, ExactSearchesShowTheirNodesBestCoverAndBound) {
    const CovMatrix m = test::randomCovMatrix(7, 80, 50, 0.07, 30);
    const std::int64_t optimum = test::costOf(m, LagBaBCover(m).Solve());
    for (const int method : {1, 3}) {
        SCOPED_TRACE("method " + std::to_string(method));
        std::FILE* sink = std::tmpfile();
        ASSERT_NE(sink, nullptr);
        double now = 0;
        std::vector<std::int32_t> plain, shown;
        std::uint64_t nodes = 0;
        {
            SearchProgress progress([&] { return now += 1; }, sink);
            if (method == 1) {
                plain = Aura(m).Solve();
                Aura aura(m);
                aura.setProgress(&progress);
                shown = aura.Solve();
                nodes = aura.stats().nodes + aura.stats().partitionNodes;
            } else {
                plain = LagBaBCover(m).Solve();
                LagBaBCover solver(m);
                solver.setProgress(&progress);
                shown = solver.Solve();
                nodes = solver.SearchStats().nodes;
            }
        }
        EXPECT_EQ(shown, plain);
        ASSERT_GE(nodes, 32u) << "too small a search to show anything";
        EXPECT_EQ(checkedLines(sink, optimum), nodes / 16);
        std::fclose(sink);
    }
}

// A table whose rows fall into blocks that share no column, rows and columns
// of the blocks taken in turn: the blocks' optima add up.
CovMatrix blockTable(const std::vector<CovMatrix>& blocks) {
    std::uint32_t rows = 0, columns = 0;
    for (const CovMatrix& b : blocks) {
        rows += b.rows();
        columns += b.columns();
    }
    CovMatrixBuilder entries(rows, columns);
    std::uint32_t row = 0, column = 0;
    for (const CovMatrix& b : blocks) {
        for (std::uint32_t r = 0; r < b.rows(); ++r)
            for (const std::uint32_t c : b.columnsOf(r)) entries.set(row + r, column + c);
        row += b.rows();
        column += b.columns();
    }
    CovMatrix m = entries.build();
    column = 0;
    for (const CovMatrix& b : blocks)
        for (const std::int32_t cost : b.costs) m.costs[column++] = cost;
    return m;
}

// The fast exact method shows the same line while it searches one table and
// while it solves blocks one after another, where the line adds up the
// blocks: the nodes of all, the bound of those solved and of the current
// one, the best cover of each (or its greedy cover before it has one).
TEST(SearchProgress, FastCoverShowsTheWholeTableWhileSolvingItsBlocks) {
    struct Case {
        const char* name;
        std::vector<CovMatrix> blocks;
    };
    std::vector<Case> cases;
    cases.push_back({"one table", {test::randomCovMatrix(7, 80, 50, 0.07, 30)}});
    cases.push_back({"blocks", {}});
    for (std::uint32_t b = 0; b < 4; ++b) cases.back().blocks.push_back(test::randomCovMatrix(20 + b, 70, 130, 0.04, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CovMatrix m = blockTable(c.blocks);
        std::int64_t optimum = 0;
        for (const CovMatrix& b : c.blocks) optimum += test::costOf(b, LagBaBCover(b).Solve());
        const SolveOutcome plain = FastCover(m).Solve(SolveLimits{});
        EXPECT_EQ(plain.cost, optimum);
        std::FILE* sink = std::tmpfile();
        ASSERT_NE(sink, nullptr);
        double now = 0;
        SolveOutcome shown;
        {
            SearchProgress progress([&] { return now += 1; }, sink);
            FastCover solver(m);
            solver.setProgress(&progress);
            shown = solver.Solve(SolveLimits{});
        }
        EXPECT_EQ(shown.columns, plain.columns);
        EXPECT_GT(checkedLines(sink, optimum), 0u);
        std::fclose(sink);
    }
}

}  // namespace
}  // namespace kaon
