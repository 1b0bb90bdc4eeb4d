#include "Covering/SearchProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Covering/Aura.h"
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
        std::string text = contents(sink);
        ASSERT_GE(text.size(), kCleared.size());
        EXPECT_EQ(text.substr(text.size() - kCleared.size()), kCleared);
        text.resize(text.size() - kCleared.size());
        // Each line starts with a carriage return: "nodes N  best B  bound L   ".
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.front(), '\r');
        const auto isNumber = [](const std::string& x) {
            return !x.empty() && x.find_first_not_of("0123456789") == std::string::npos;
        };
        std::size_t lines = 0;
        std::istringstream all(text.substr(1));
        for (std::string piece; std::getline(all, piece, '\r');) {
            std::istringstream in(piece);
            std::string nodesWord, count, bestWord, best, boundWord, bound;
            in >> nodesWord >> count >> bestWord >> best >> boundWord >> bound;
            EXPECT_EQ(piece, "nodes " + count + "  best " + best + "  bound " + bound + "   ");
            ASSERT_TRUE(isNumber(count) && isNumber(bound) && (best == "-" || isNumber(best))) << piece;
            EXPECT_LE(std::stoll(bound), optimum);
            if (best != "-") {
                EXPECT_LE(std::stoll(bound), std::stoll(best));
            }
            ++lines;
        }
        EXPECT_EQ(lines, nodes / 16);
        std::fclose(sink);
    }
}

}  // namespace
}  // namespace kaon
