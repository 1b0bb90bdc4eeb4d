// The kaon command line: modes, option scan, usage, report lines, run log and
// failures, each run in its own directory.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdio>
#include <sstream>

#include "Support/TestSupport.h"

using namespace kaon::test;

namespace {

// Two terms with three input literals in all: 1-0 has two and 0-- has one. Each term drives one
// output, which gives the 2 terms, 3 literals and output cost of 2 that later tests expect. There
// is no .type line, so the source is written back as fd.
const char* const smallPla = ".i 3\n.o 2\n.ilb a b c\n.ob f g\n1-0 10\n0-- 01\n.e\n";

// std::getline drops the newline and yields no extra entry after the last one, so "a\n" gives one
// line and empty text gives none. Blank lines inside the text are kept, which the line counts and
// fixed indexes below rely on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Compared with the last line of standard output, so a run that prints anything after the usage
// text fails isUsage.
const char* const lastUsageLine = "standard output, and everything else the run prints goes to standard error.";

bool isUsage(const CommandResult& r) {
    const auto l = lines(r.out);
    return l.size() > 2 && l[1] == "Syntax: kaon [options] source.pla dest.[pla | vhdl | v]" && l.back() == lastUsageLine;
}

// GoogleTest builds a new fixture for each TEST_F, so tests share no files. Runs inside one test
// do share dir: what one run leaves behind is seen by the next, and several tests depend on that.
class KaonCli : public ::testing::Test {
protected:
    TempDir dir;
    // File names in args are relative and resolve in dir, as do implpool.pla and trials.csv, which
    // the program writes to its current directory.
    CommandResult kaon(const std::vector<std::string>& args) { return runProgram("kaon", args, dir.path()); }
};

}  // namespace

TEST_F(KaonCli, BannerComesFirst) {
    const auto r = kaon({});
    const auto l = lines(r.out);
    ASSERT_FALSE(l.empty());
    // "Kaon 3.0h, compiled Mmm dd yyyy, hh:mm:ss"
    EXPECT_EQ(l[0].rfind("Kaon 3.0h, compiled ", 0), 0u);
    // Date and time change with each build, so only the length is compared: 20 characters of fixed
    // text and 21 of date and time, 41 in all. A day below 10 must therefore still fill two
    // places.
    EXPECT_EQ(l[0].size(), std::string("Kaon 3.0h, compiled Dec 14 2026, 06:24:09").size());
}

TEST_F(KaonCli, BadCommandLinesNameTheProblemThenPrintUsage) {
    // The source exists, so a rejected case fails for its command line and not for a file that
    // cannot be opened.
    dir.write("s.pla", smallPla);
    // With fewer than two arguments one message asks for both files; from two on, the missing
    // value or file is named on its own. The seed 4294967296 is 2^32, one above the largest
    // accepted value, so it tests the upper limit exactly.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{}, "a source file and a destination file are needed"},
        {{"s.pla"}, "a source file and a destination file are needed"},
        {{"s.pla", "out.txt"}, "the destination 'out.txt' must end in .pla, .vhd, .vhdl or .v, or be '-'"},
        {{"s.pla", "result"}, "the destination 'result' must end in .pla, .vhd, .vhdl or .v, or be '-'"},
        {{"-x", "s.pla", "d.pla"}, "unknown option '-x'"},
        {{"-I", "3", "s.pla", "d.pla"}, "unknown option '-I'"},
        {{"s.pla", "d.pla", "-i"}, "-i needs a value"},
        {{"-nomin", "-IE"}, "-IE needs a value"},
        {{"-i", "-1", "s.pla", "d.pla"}, "-i takes a whole number from 0 up, not '-1'"},
        {{"-i", "two", "s.pla", "d.pla"}, "-i takes a whole number from 0 up, not 'two'"},
        {{"-seed", "4294967296", "s.pla", "d.pla"}, "-seed takes a whole number from 0 to 4294967295, not '4294967296'"},
        {{"-seed", "-1", "s.pla", "d.pla"}, "-seed takes a whole number from 0 to 4294967295, not '-1'"},
        {{"-t", "0", "s.pla", "d.pla"}, "-t takes a number of seconds above 0, not '0'"},
        {{"-t", "soon", "s.pla", "d.pla"}, "-t takes a number of seconds above 0, not 'soon'"},
        {{"-nomin", "-check"}, "no source file"},
        {{"-nomin", "s.pla"}, "no destination file"},
    };
    for (const auto& c : cases) {
        const auto r = kaon(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, 1) << joined;
        EXPECT_TRUE(isUsage(r)) << joined << "\n" << r.out;
        // Equality, not a search: the problem must be the only thing on standard error.
        EXPECT_EQ(r.err, "kaon: " + c.problem + "\n") << joined;
        // No timer ended: the table adds nothing after the usage text.
        EXPECT_EQ(r.out.find("KAON - main"), std::string::npos) << joined;
        // The cases share one directory, so a log written by one bad command line would fail this
        // check in every later case too.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "trials.csv")) << joined;
    }
}

TEST_F(KaonCli, HelpAndVersionSucceed) {
    for (const char* option : {"-h", "--help"}) {
        const auto r = kaon({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_TRUE(isUsage(r)) << option;
        EXPECT_EQ(r.err, "") << option;
    }
    const auto v = kaon({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(lines(v.out).at(0).rfind("Kaon 3.0h, compiled ", 0), 0u);
    EXPECT_EQ(v.out.find("Syntax"), std::string::npos);
}

TEST_F(KaonCli, EchoReportsAndLogs) {
    dir.write("s.pla", smallPla);
    const auto r = kaon({"-nomin", "s.pla", "d.pla"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    // Stops the test before the fixed indexes up to l[5] could read past the end.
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
    // The time in front varies from run to run, so only the three counts after it are matched.
    EXPECT_NE(e[0].find("; 2; 3; 2"), std::string::npos) << e[0];
    // The echo adds .p and .type, and the 0 outputs of the source come back as ~, since type fd
    // lists only 1 and - values.
    EXPECT_EQ(readFile(dir.path() / "d.pla"),
              ".i 3\n.o 2\n.p 2\n.type fd\n.ilb a b c\n.ob f g\n1-0 1~\n0-- ~1\n.e\n");

    // Run again only for its effect on the log; the same command must add a second line to
    // trials.csv.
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
    // The first name is the source and the last the destination; b.pla in between is dropped, and
    // an option between names does not end the scan.
    ASSERT_EQ(kaon({"a.pla", "b.pla", "-nomin", "c.pla"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.pla"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "c.pla"));
}

TEST_F(KaonCli, OptionValuesAreConsumedEvenWhenIgnored) {
    dir.write("s.pla", smallPla);
    // "-IE 7", "-CP 5", "-IR -1": values out of range are ignored, never taken as file names.
    const auto r = kaon({"-IE", "7", "-CP", "5", "-IR", "-1", "-DF", "x", "-nomin", "s.pla", "d.pla"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "7"));
    // Each one is named on standard error before the run's summary line.
    const auto e = lines(r.err);
    // Four warnings in command-line order, then the summary line, whose time varies and which is
    // left unchecked.
    ASSERT_EQ(e.size(), 5u) << r.err;
    EXPECT_EQ(e[0], "kaon: warning: -IE 7 is outside 0-4 and ignored");
    EXPECT_EQ(e[1], "kaon: warning: -CP 5 is outside 0-4 and ignored");
    EXPECT_EQ(e[2], "kaon: warning: -IR -1 is outside 0-3 and ignored");
    EXPECT_EQ(e[3], "kaon: warning: -DF takes a whole number; 'x' is read as 0");
}

TEST_F(KaonCli, CheckMode) {
    dir.write("ok.pla", ".i 2\n.o 1\n.type fr\n1- 1\n0- 0\n.e\n");
    // Cube 1- puts minterm 11 in the on-set and the last row puts it in the off-set, so the two
    // sets meet.
    dir.write("bad.pla", ".i 2\n.o 1\n.type fr\n1- 1\n11 0\n.e\n");
    // Checking needs no destination, accepts one whose ending would otherwise be refused, and
    // takes precedence over -nomin.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-check", "ok.pla"}, {"-check", "ok.pla", "out.txt"}, {"-check", "-nomin", "ok.pla", "d.pla"}}) {
        const auto r = kaon(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(lines(r.out).at(1), "PLA is consistent.");
    }
    const auto bad = kaon({"-check", "bad.pla"});
    // An inconsistent source is still a successful check: scripts must read the text, because the
    // exit status is 0 for both answers.
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(lines(bad.out).at(1), "PLA is NOT consistent. OFF-set intersects the ON-set.");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "trials.csv"));
}

TEST_F(KaonCli, ReadFailuresEndWithTheirMessage) {
    // The faulty row is the third line of the file; its output part 3x has two characters where .o
    // allows one, and both numbers appear in the message.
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

TEST_F(KaonCli, ASeedRepeatsARunByteForByte) {
    const auto source = std::filesystem::path(KAON_TEST_DATA_DIR) / "corpus" / "espresso_tlex" / "misex1.pla";
    // 4294967295 is 2^32 - 1, the largest seed the option accepts.
    const auto first = kaon({"-seed", "4294967295", source.string(), "a.pla"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(lines(first.out).at(5), "Seed: 4294967295");
    // A run seeded from the clock says which seed it used, and that seed repeats it.
    const auto clock = kaon({source.string(), "b.pla"});
    ASSERT_EQ(clock.status, 0) << clock.err;
    // Index 5 follows the banner, the CPU time and the three totals. A -nomin run has the timer
    // table at this place instead.
    const std::string seedLine = lines(clock.out).at(5);
    ASSERT_EQ(seedLine.rfind("Seed: ", 0), 0u);
    // substr(6) skips "Seed: ", which the assertion above has shown to be there.
    EXPECT_EQ(kaon({"-seed", seedLine.substr(6), source.string(), "c.pla"}).status, 0);
    // The runs differ in destination name, so equal bytes also show that the name does not enter
    // the result.
    EXPECT_EQ(readFile(dir.path() / "b.pla"), readFile(dir.path() / "c.pla"));
    kaon({"-seed", "4294967295", source.string(), "d.pla"});
    EXPECT_EQ(readFile(dir.path() / "a.pla"), readFile(dir.path() / "d.pla"));
}

// Standard input as the source, standard output as the destination: the
// result alone reaches standard output.
TEST_F(KaonCli, StandardInputAndOutput) {
    const auto echo = runProgram("kaon", {"-nomin", "-", "-"}, dir.path(), smallPla);
    ASSERT_EQ(echo.status, 0) << echo.err;
    EXPECT_EQ(echo.out, ".i 3\n.o 2\n.p 2\n.type fd\n.ilb a b c\n.ob f g\n1-0 1~\n0-- ~1\n.e\n");
    const auto e = lines(echo.err);
    // With - as destination the report moves to standard error in its usual order, so the indexes
    // are those used on standard output elsewhere.
    ASSERT_GE(e.size(), 6u);
    EXPECT_EQ(e[0].rfind("Kaon 3.0h, compiled ", 0), 0u);
    EXPECT_EQ(e[2], "Result terms: 2");
    EXPECT_NE(echo.err.find("KAON - main"), std::string::npos);

    const auto minimised = runProgram("kaon", {"-", "d.pla"}, dir.path(), smallPla);
    ASSERT_EQ(minimised.status, 0) << minimised.err;
    // Reading from standard input does not move the report: with a named destination it is back on
    // standard output.
    EXPECT_EQ(lines(minimised.out).at(2), "Result terms: 2");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "d.pla"));

    const auto bad = runProgram("kaon", {"-", "-"}, dir.path(), ".i 3\n.o 1\n1-0 3x\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    // The message must start right after the first newline, that is, on the line below the banner.
    // If neither text is found, npos is compared with npos + 1, which is 0, and the check still
    // fails.
    EXPECT_EQ(bad.err.find("I/O Exception: Bad or damaged PLA file: <stdin>"), bad.err.find('\n') + 1) << bad.err;
}

// Every file in the directory whose name starts with prefix.
std::vector<std::string> filesStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start of the name. The directory order is
        // unspecified, so callers compare the result with an empty list or use its size.
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}

TEST_F(KaonCli, AFailedRunLeavesTheOldDestinationAsItWas) {
    dir.write("s.pla", smallPla);
    dir.write("d.pla", "old result\n");
    // Covering method 2 fails only after the pool is built.
    const auto r = kaon({"-CP", "2", "s.pla", "d.pla"});
    EXPECT_EQ(r.status, 1);
    // The pool file proves that the run got past its early checks, so the old destination survived
    // a late failure.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "implpool.pla"));
    EXPECT_EQ(readFile(dir.path() / "d.pla"), "old result\n");
    // The temporary file's name starts with .d.pla; the leading dot keeps d.pla itself from
    // matching.
    EXPECT_EQ(filesStartingWith(dir.path(), ".d.pla"), std::vector<std::string>{});
}

TEST_F(KaonCli, TheDestinationIsCheckedBeforeTheWork) {
    dir.write("s.pla", smallPla);
    const auto r = kaon({"s.pla", "no/such/dir/d.pla"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "I/O Exception: Cannot create a file: no/such/dir/d.pla\n");
    // No pool file means that the run stopped before the work, not after it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "implpool.pla"));
    // A directory in the destination's place must be refused just as early, although its parent
    // can be written.
    std::filesystem::create_directory(dir.path() / "d.pla");
    EXPECT_EQ(kaon({"s.pla", "d.pla"}).err, "I/O Exception: Cannot create a file: d.pla\n");
}

TEST_F(KaonCli, SideFilesThatCannotBeWrittenOnlyWarn) {
    dir.write("s.pla", smallPla);
    // A directory with the file's name makes opening it for writing fail for any user, whereas
    // removed permissions would not stop root.
    std::filesystem::create_directory(dir.path() / "implpool.pla");
    std::filesystem::create_directory(dir.path() / "trials.csv");
    const auto r = kaon({"s.pla", "d.pla"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto e = lines(r.err);
    // The pool warning, the summary line and the log warning, in the order of the run; e[1] is the
    // summary with its varying time.
    ASSERT_EQ(e.size(), 3u) << r.err;
    EXPECT_EQ(e[0], "kaon: warning: implpool.pla cannot be written in the current directory");
    EXPECT_EQ(e[2], "kaon: warning: trials.csv cannot be written in the current directory");
    EXPECT_NE(readFile(dir.path() / "d.pla").find(".e"), std::string::npos);
}

TEST_F(KaonCli, ALinkedDestinationReplacesItsTarget) {
    dir.write("s.pla", smallPla);
    dir.write("real.pla", "old result\n");
    std::filesystem::create_symlink("real.pla", dir.path() / "link.pla");
    ASSERT_EQ(kaon({"-nomin", "s.pla", "link.pla"}).status, 0);
    // Renaming a finished file onto the link itself would turn link.pla into a regular file and
    // leave real.pla old, so the link has to be followed first.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pla"));
    EXPECT_NE(readFile(dir.path() / "real.pla").find(".e"), std::string::npos);
}

// An interrupted run ends as the signal ends a process, and takes its
// temporary file with it: the destination keeps its old text.
TEST_F(KaonCli, AnInterruptLeavesNoPartialDestination) {
    dir.write("s.pla", smallPla);
    for (const int signal : {SIGINT, SIGTERM}) {
        dir.write("d.pla", "old result\n");
        const std::string kaonPath = std::string(KAON_BINARY_DIR) + "/kaon";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves with _exit so that it does not flush output buffers or run exit
            // handlers copied from the test process. Status 127 is a normal exit, which the
            // WIFSIGNALED check below reports as a failure.
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            // Endless iterations: the run is still working when the signal comes.
            execl(kaonPath.c_str(), "kaon", "-i", "2000000000", "s.pla", "d.pla", static_cast<char*>(nullptr));
            // Reached only if execl fails, since on success it does not return.
            _exit(127);
        }
        // The temporary file appears once the run has begun its work.
        for (int tries = 0; tries < 3000 && filesStartingWith(dir.path(), ".d.pla").empty(); ++tries) usleep(10000);
        EXPECT_EQ(filesStartingWith(dir.path(), ".d.pla").size(), 1u);
        kill(pid, signal);
        int status = 0;
        // Waiting reaps the child and guarantees that it has ended before the directory is
        // examined.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A handler that cleans up and then exits with a status of its own would fail here: the
        // process has to die from the signal itself.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        EXPECT_EQ(readFile(dir.path() / "d.pla"), "old result\n");
        EXPECT_EQ(filesStartingWith(dir.path(), ".d.pla"), std::vector<std::string>{});
    }
}

// The odd-parity function of n inputs as its on-set minterms: no two of them
// are adjacent, so each one is a prime of its own.
std::string oddParity(unsigned n) {
    std::string text = ".i " + std::to_string(n) + "\n.o 1\n";
    for (unsigned m = 0; m < (1u << n); ++m) {
        // For n = 2 this skips 00 and 11 and leaves the rows 01 and 10. For n = 10 half of the
        // 1024 minterms remain, 512 rows.
        if (std::popcount(m) % 2 == 0) continue;
        // Writes the highest bit first. The test reads v before the decrement, so the unsigned
        // counter passes through 0 as a valid index and the loop ends without using a wrapped
        // value.
        for (unsigned v = n; v-- > 0;) text += (m >> v) & 1u ? '1' : '0';
        text += " 1\n";
    }
    return text + ".e\n";
}

// Each structure that grows with the function ends the run cleanly under a
// memory ceiling, the destination untouched.
TEST_F(KaonCli, AMemoryCeilingEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no room for an address-space ceiling";
#endif
    const auto corpus = std::filesystem::path(KAON_TEST_DATA_DIR) / "corpus" / "espresso_examples";
    dir.write("parity10.pla", oddParity(10));
    const struct {
        const char* grows;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // b2 would grow to about 10 GB.
        {"reduction copies", {"-mem", "100", "-IE", "4", "-IR", "3", (corpus / "b2.pla").string()}, "Not enough memory\n"},
        {"expansion copies", {"-mem", "100", "-IE", "4", "-IR", "0", (corpus / "mainpla.pla").string()},
         "Not enough memory\n"},
        // Every iteration adds its implicants to the pool.
        {"CD-Search pool", {"-mem", "30", "-i", "1000000", "parity10.pla"}, "Not enough memory\n"},
        {"FC-Min pool", {"-mem", "30", "-CDFC", "50", "-i", "1000000", (corpus / "b2.pla").string()},
         "Runtime Exception: FC_Min: Not enough memory\n"},
    };
    for (const auto& c : cases) {
        dir.write("d.pla", "old result\n");
        // The table is const, so the arguments are copied; the destination goes last because the
        // last file name is the one written.
        auto args = c.args;
        args.push_back("d.pla");
        const auto r = kaon(args);
        EXPECT_EQ(r.status, 1) << c.grows;
        // Exact text, so no warning or summary may come with the failure. The FC-Min case reports
        // through its own exception and has a different prefix.
        EXPECT_EQ(r.err, c.err) << c.grows;
        EXPECT_EQ(readFile(dir.path() / "d.pla"), "old result\n") << c.grows;
        EXPECT_EQ(filesStartingWith(dir.path(), ".d.pla"), std::vector<std::string>{}) << c.grows;
    }
}
