// The kaon command line: modes, option scan, usage, report lines, run log and
// failures, each run in its own directory.
#include <gtest/gtest.h>

#include <sstream>

#include "Support/TestSupport.h"

using namespace kaon::test;

namespace {

const char* const smallPla = ".i 3\n.o 2\n.ilb a b c\n.ob f g\n1-0 10\n0-- 01\n.e\n";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool isUsage(const CommandResult& r) {
    const auto l = lines(r.out);
    return r.status == 1 && l.size() == 25 && l[1] == "Syntax: kaon [options] source.pla dest.[pla | vhdl]" &&
           l[24] == "   -check    Perform the consistency check only";
}

class KaonCli : public ::testing::Test {
protected:
    TempDir dir;
    CommandResult kaon(const std::vector<std::string>& args) { return runProgram("kaon", args, dir.path()); }
};

}  // namespace

TEST_F(KaonCli, BannerComesFirst) {
    const auto r = kaon({});
    const auto l = lines(r.out);
    ASSERT_FALSE(l.empty());
    // "Kaon 3.0h, compiled Mmm dd yyyy, hh:mm:ss"
    EXPECT_EQ(l[0].rfind("Kaon 3.0h, compiled ", 0), 0u);
    EXPECT_EQ(l[0].size(), std::string("Kaon 3.0h, compiled Dec 14 2026, 06:24:09").size());
}

TEST_F(KaonCli, BadCommandLinesPrintUsage) {
    dir.write("s.pla", smallPla);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"s.pla"},
        {"s.pla", "out.txt"},
        {"s.pla", "result"},
        {"-x", "s.pla", "d.pla"},
        {"-I", "3", "s.pla", "d.pla"},
        {"-", "s.pla", "d.pla"},
        {"s.pla", "d.pla", "-i"},
        {"-nomin", "-IE"},
        {"-i", "-1", "s.pla", "d.pla"},
        {"-nomin", "-check"},
    };
    for (const auto& args : cases) {
        const auto r = kaon(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_TRUE(isUsage(r)) << joined << "\n" << r.out;
        // No timer ended: the table adds nothing after the usage text.
        EXPECT_EQ(lines(r.out).size(), 25u) << joined;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "trials.csv")) << joined;
    }
}

TEST_F(KaonCli, EchoReportsAndLogs) {
    dir.write("s.pla", smallPla);
    const auto r = kaon({"-nomin", "s.pla", "d.pla"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[1].rfind("CPU time: ", 0), 0u);
    EXPECT_EQ(l[1].substr(l[1].size() - 2), " s");
    EXPECT_EQ(l[2], "Result terms: 2");
    EXPECT_EQ(l[3], "Result literals: 3");
    EXPECT_EQ(l[4], "Result output cost: 2");
    EXPECT_EQ(l[5].rfind("..\\..\\..\\Apps\\KAON\\KAON - main ", 0), 0u);
    // Standard error: time; terms; literals; output cost.
    const auto e = lines(r.err);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NE(e[0].find("; 2; 3; 2"), std::string::npos) << e[0];
    EXPECT_EQ(readFile(dir.path() / "d.pla"),
              ".i 3\n.o 2\n.p 2\n.type fd\n.ilb a b c\n.ob f g\n1-0 1~\n0-- ~1\n.e\n");

    kaon({"-nomin", "s.pla", "d.pla"});
    const auto log = lines(readFile(dir.path() / "trials.csv"));
    ASSERT_EQ(log.size(), 2u);  // appended, never truncated
    for (const auto& line : log) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 1) << line;
        EXPECT_EQ(line.substr(line.size() - 3), "; 2") << line;
    }
}

TEST_F(KaonCli, TheLastFileNameIsTheDestination) {
    dir.write("a.pla", smallPla);
    ASSERT_EQ(kaon({"a.pla", "b.pla", "-nomin", "c.pla"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.pla"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "c.pla"));
}

TEST_F(KaonCli, OptionValuesAreConsumedEvenWhenIgnored) {
    dir.write("s.pla", smallPla);
    // "-IE 7", "-CP 5", "-IR -1": values out of range are ignored, never taken as file names.
    const auto r = kaon({"-IE", "7", "-CP", "5", "-IR", "-1", "-nomin", "s.pla", "d.pla"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "7"));
}

TEST_F(KaonCli, CheckMode) {
    dir.write("ok.pla", ".i 2\n.o 1\n.type fr\n1- 1\n0- 0\n.e\n");
    dir.write("bad.pla", ".i 2\n.o 1\n.type fr\n1- 1\n11 0\n.e\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-check", "ok.pla"}, {"-check", "ok.pla", "out.txt"}, {"-check", "-nomin", "ok.pla", "d.pla"}}) {
        const auto r = kaon(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(lines(r.out).at(1), "PLA is consistent.");
    }
    const auto bad = kaon({"-check", "bad.pla"});
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(lines(bad.out).at(1), "PLA is NOT consistent. OFF-set intersects the ON-set.");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "trials.csv"));
}

TEST_F(KaonCli, ReadFailuresEndWithTheirMessage) {
    dir.write("bad.pla", ".i 3\n.o 1\n1-0 3x\n.e\n");
    const auto missing = kaon({"nothere.pla", "d.pla"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "I/O Exception: Cannot open file: nothere.pla\n");
    const auto bad = kaon({"-nomin", "bad.pla", "d.pla"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "I/O Exception: Bad or damaged PLA file: bad.pla: line 3: the row has 2 output characters where .o gives "
              "1\n");
    EXPECT_EQ(bad.out.find("KAON - main"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "d.pla"));
}

TEST_F(KaonCli, AnUncreatableDestinationFails) {
    dir.write("s.pla", smallPla);
    const auto r = kaon({"-nomin", "s.pla", "no/such/dir/d.pla"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("I/O Exception: Cannot create a file: no/such/dir/d.pla"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("KAON - main"), std::string::npos);
}
