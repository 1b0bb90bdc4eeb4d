#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Covering/ORLibrary.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::runProgram;
using test::TempDir;

const std::string kDataDir = std::string(KAON_TEST_DATA_DIR) + "/covering/";

// Three rows, four columns: column 3 is essential for row 1 and covers row 3,
// column 1 is essential for row 2, column 4 (cost 4) is dominated by column 3.
const char* const kEssentials = "3 4\n1 2 3 4\n1 3\n1 1\n2 3 4\n";

TEST(KaonCover, PrintsCostThenColumnsFromOneThenOptimal) {
    TempDir dir;
    dir.write("p.txt", kEssentials);
    const auto r = runProgram("kaon-cover", {"-CP", "1", "p.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4\n3 1\noptimal\n");
    EXPECT_EQ(r.err, "");
}

// Every method reaches the one cover {1, 3}; each lists it in its own order.
// The heuristic proves it too: its cover meets the Lagrangean bound.
TEST(KaonCover, MethodChosenByCP) {
    TempDir dir;
    dir.write("p.txt", kEssentials);
    for (const char* method : {"0", "1", "3", "4"}) {
        const auto r = runProgram("kaon-cover", {"-CP", method, "p.txt"}, dir.path());
        EXPECT_EQ(r.status, 0) << method << ": " << r.err;
        EXPECT_TRUE(r.out == "4\n1 3\noptimal\n" || r.out == "4\n3 1\noptimal\n") << method << ": " << r.out;
    }
}

TEST(KaonCover, EmptyProblemHasAnEmptyCover) {
    TempDir dir;
    dir.write("p.txt", "0 2\n5 6\n");
    for (const char* method : {"0", "1", "3", "4"}) {
        const auto r = runProgram("kaon-cover", {"-CP", method, "p.txt"}, dir.path());
        EXPECT_EQ(r.status, 0) << method << ": " << r.err;
        EXPECT_EQ(r.out, "0\n\noptimal\n") << method;
    }
}

// The heuristic's cover on Beasley's scp41 (optimum 429) is not proven: the
// third line gives the Lagrangean bound, below the cost and at most the optimum.
TEST(KaonCover, UnprovenCoverPrintsItsBound) {
    TempDir dir;
    const auto r = runProgram("kaon-cover", {kDataDir + "scp41.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    std::string columns, word, tail;
    long cost = 0, bound = 0;
    out >> cost;
    out.ignore();
    std::getline(out, columns);
    out >> word >> bound;
    std::getline(out, tail);
    EXPECT_EQ(word, "bound");
    EXPECT_EQ(tail, " (not proven)");
    EXPECT_GT(cost, 429);
    EXPECT_LE(bound, 429);
    EXPECT_GT(bound, 400);
}

// Weighted problems: -CP 0 takes the cheapest column per newly covered row,
// not the column covering most rows.
TEST(KaonCover, HeuristicPricesColumnsOnUnequalCosts) {
    TempDir dir;
    dir.write("p.txt", "3 4\n10 1 1 1\n2 1 2\n2 1 3\n2 1 4\n");
    const auto r = runProgram("kaon-cover", {"p.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3\n2 3 4\noptimal\n");
}

// A limit too short for the search still prints a checked cover and its bound.
TEST(KaonCover, TimeLimitGivesACoverAndItsBound) {
    TempDir dir;
    const auto r = runProgram("kaon-cover", {"-CP", "4", "-t", "0.000001", kDataDir + "scp41.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    std::string columns, third;
    long cost = 0;
    out >> cost;
    out.ignore();
    std::getline(out, columns);
    std::getline(out, third);
    EXPECT_GE(cost, 429);
    EXPECT_TRUE(third == "optimal" || third.rfind("bound ", 0) == 0) << third;
}

// Beasley's scpe2 (50 rows, 500 columns, unit costs) and its published optimum;
// scpe1 takes Aura-II minutes, too long for the suite.
TEST(KaonCover, SolvesBeasleyInstancesToTheirOptima) {
    for (const char* name : {"scpe2.txt"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string file = kDataDir + name;
        const auto r = runProgram("kaon-cover", {"-CP", "1", file}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream out(r.out);
        long cost = 0;
        out >> cost;
        EXPECT_EQ(cost, 5);
        const CovMatrix m = ReadORLibrary(file);
        std::vector<char> covered(m.rows(), 0);
        long total = 0;
        for (std::uint32_t c = 0; out >> c;) {
            ASSERT_TRUE(c >= 1 && c <= m.columns());
            total += m.costs[c - 1];
            for (std::uint32_t row = 0; row < m.rows(); ++row) covered[row] |= static_cast<char>(m.covers(row, c - 1));
        }
        EXPECT_EQ(total, cost);
        for (std::uint32_t row = 0; row < m.rows(); ++row) EXPECT_TRUE(covered[row]) << "row " << row + 1;
    }
}

TEST(KaonCover, UnknownMethodFails) {
    TempDir dir;
    dir.write("p.txt", kEssentials);
    for (const char* method : {"2", "7", "-1"}) {
        const auto r = runProgram("kaon-cover", {"-CP", method, "p.txt"}, dir.path());
        EXPECT_EQ(r.status, 1) << method;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Runtime Exception: Cover::Method not implemented yet\n") << method;
    }
}

TEST(KaonCover, BadCommandLinePrintsUsage) {
    TempDir dir;
    dir.write("p.txt", kEssentials);
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-CP", "1"}, {"-CP"}, {"p.txt", "-CP"}, {"-CP", "x", "p.txt"}, {"-CP", "1x", "p.txt"},
        {"-cp", "1", "p.txt"}, {"-x", "p.txt"}, {"p.txt", "p.txt"}, {"-t", "p.txt"}, {"-t", "0", "p.txt"},
        {"-t", "-1", "p.txt"}, {"-t", "1s", "p.txt"},
    };
    for (const auto& args : cases) {
        const auto r = runProgram("kaon-cover", args, dir.path());
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("Syntax: kaon-cover [-CP n] [-t seconds] problem.txt\n", 0), 0u) << r.err;
    }
}

TEST(KaonCover, BadProblemsFailWithTheirMessage) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"3 4\n1 2\n", "I/O Exception: Bad or damaged OR-Library file: p.txt: line 2: truncated: cost of column 3 missing\n"},
        {"1 2\n1 1\n1 5\n", "I/O Exception: Bad or damaged OR-Library file: p.txt: line 3: column 5 of row 1 out of range 1..2\n"},
        {"1 2\n1 1\n-2\n", "I/O Exception: Bad or damaged OR-Library file: p.txt: line 3: negative column count of row 1: -2\n"},
        {"2 2\n1 1\n1 1\n0\n", "Runtime Exception: Aura::Solve: Something's wrong. Some rows are not covered.\n"},
        {"2 0\n0\n0\n", "Runtime Exception: Aura::Solve: Something's wrong. Some rows are not covered.\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p.txt", c.text);
        const auto r = runProgram("kaon-cover", {"-CP", "1", "p.txt"}, dir.path());
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
    }
}

TEST(KaonCover, MissingFileFails) {
    TempDir dir;
    const auto r = runProgram("kaon-cover", {"-CP", "1", "none.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "I/O Exception: Cannot open file: none.txt\n");
}

}  // namespace
}  // namespace kaon
