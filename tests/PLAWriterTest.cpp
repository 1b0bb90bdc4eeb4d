/*
 * Checks the PLA writer by comparing its whole output, byte for byte, with expected text, and by
 * reading that output back. Functions are built in memory or parsed from text, then written either
 * into a string or to a named file. The string form serves the layout tests and the random round
 * trip, while the file form covers replacing an existing file and the exception raised when
 * writing fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
#include "Kernel/TextOut.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

std::string written(const PLA& p) {
    std::string text;
    TextOut out(text);
    WritePLA(out, p);
    return text;
}

Term makeTerm(const std::string& im, const std::string& om) {
    Term t;
    t.setCube(im);
    t.setOM(om);
    return t;
}

TEST(PLAWriter, WritesHeaderNamesTermsAndEnd) {
    PLA p(3, 2, PLAType{true, true, false});
    p.inputNames = {"a", "b", "c"};
    p.outputNames = {"y0", "y1"};
    p.AppendTerm(makeTerm("1-0", "1~"));
    p.AppendTerm(makeTerm("0--", "~1"));
    EXPECT_EQ(written(p), ".i 3\n.o 2\n.p 2\n.type fd\n.ilb a b c\n.ob y0 y1\n1-0 1~\n0-- ~1\n.e\n");
}

// The type r declares only '0', yet '1', '-' and '~' are written unchanged: the writer doesn't
// filter values by type. Empty name lists leave out the .ilb and .ob lines.
TEST(PLAWriter, WritesValuesAsStoredWithoutNames) {
    PLA p(2, 4, PLAType{false, false, true});
    p.AppendTerm(makeTerm("-1", "01-~"));
    EXPECT_EQ(written(p), ".i 2\n.o 4\n.p 1\n.type r\n-1 01-~\n.e\n");
}

TEST(PLAWriter, WritesOnlyOutputNamesWhenOnlyThoseExist) {
    PLA p(1, 1, PLAType{true, false, true});
    p.outputNames = {"z"};
    EXPECT_EQ(written(p), ".i 1\n.o 1\n.p 0\n.type fr\n.ob z\n.e\n");
}

TEST(PLAWriter, NameEndingInBackslashDoesNotContinueTheLine) {
    // Unescaped, the .ilb line ends in a backslash, a space and a newline. That space keeps the
    // backslash from being the last character, where it would join the next line to this one.
    const std::string text = ".i 2\n.o 1\n.ilb a \\b\\ \n.ob \\y\\ \n10 1\n";
    const PLA p = test::makePLA(text);
    ASSERT_EQ(p.inputNames, (std::vector<std::string>{"a", "\\b\\"}));
    const std::string out = written(p);
    // The writer must put the space after a final name ending in a backslash itself; a last name
    // such as c in the header test gets none.
    EXPECT_EQ(out, ".i 2\n.o 1\n.p 1\n.type fd\n.ilb a \\b\\ \n.ob \\y\\ \n10 1\n.e\n");
    const PLA q = test::makePLA(out);
    EXPECT_EQ(q.inputNames, p.inputNames);
    EXPECT_EQ(q.outputNames, p.outputNames);
    EXPECT_EQ(q.size(), 1u);
}

TEST(PLAWriter, EmptyContainerGivesHeaderAndEnd) {
    // With no type flag set, the .type line is still written and ends in a space.
    EXPECT_EQ(written(PLA()), ".i 0\n.o 0\n.p 0\n.type \n.e\n");
}

TEST(PLAWriter, WritesByFileName) {
    const test::TempDir dir;
    // The old content is longer than the new, so a write that didn't truncate the file would leave
    // a tail behind and fail the comparison.
    const auto path = dir.write("out.pla", "old content that is longer than the new one\n.e\n.e\n.e\n.e\n.e\n");
    const PLA p = test::makePLA(".i 2\n.o 1\n10 1\n");
    WritePLA(path.string(), p);
    EXPECT_EQ(test::readFile(path), ".i 2\n.o 1\n.p 1\n.type fd\n10 1\n.e\n");
}

void expectCannotCreate(const std::string& path) {
    try {
        WritePLA(path, test::makePLA(".i 2\n.o 1\n10 1\n"));
        // Reached only if WritePLA returns normally. An exception other than IOException isn't
        // caught here and fails the calling test.
        ADD_FAILURE() << path << " was written";
    } catch (const IOException& e) {
        EXPECT_EQ(e.getMessage(), "I/O Exception: Cannot create a file: " + path);
    }
}

TEST(PLAWriter, DestinationInMissingDirectoryCannotBeCreated) {
    const test::TempDir dir;
    expectCannotCreate((dir.path() / "missing" / "out.pla").string());
}

TEST(PLAWriter, FailedWriteIsReported) {
    // On Linux this device can be opened but every write fails for lack of space, so the error
    // appears after opening, yet the message is the same as for a file that can't be created.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    expectCannotCreate("/dev/full");
}

// Read back, a value the written type does not declare turns into '~'; all
// else comes back as it was.
TEST(PLAWriter, ReadBackGivesTheSameFunction) {
    // The fixed seed gives the same 200 functions on every run.
    std::mt19937 rng(2024);
    const auto pick = [&rng](std::uint32_t k) { return static_cast<std::uint32_t>(rng() % k); };
    const char inputChars[] = "01-";
    const char outputChars[] = "01-~";
    for (int round = 0; round < 200; ++round) {
        const std::uint32_t n = 1 + pick(12);
        const std::uint32_t m = 1 + pick(6);
        const PLAType type{pick(2) == 1, pick(2) == 1, pick(2) == 1};
        PLA p(n, m, type);
        if (pick(2)) {
            for (std::uint32_t i = 0; i < n; ++i) p.inputNames.push_back("in" + std::to_string(i));
            for (std::uint32_t i = 0; i < m; ++i) p.outputNames.push_back("out[" + std::to_string(i) + "]");
        }
        const std::uint32_t count = pick(10);
        // A file with terms but no type field is read with the default type.
        const bool untyped = !type.f && !type.d && !type.r;
        // With no terms the empty type comes back as it was; with terms it becomes fd, so a
        // written '0' is then expected as '~'.
        const PLAType readType = untyped && count > 0 ? PLAType{true, true, false} : type;
        std::vector<std::string> expected;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::string im, om, back;
            for (std::uint32_t i = 0; i < n; ++i) im += inputChars[pick(3)];
            for (std::uint32_t i = 0; i < m; ++i) {
                const char c = outputChars[pick(4)];
                om += c;
                // For outputs "01-~", type fr gives back "01~~" and an untyped function with terms
                // gives "~1-~".
                const bool declared =
                    (c == '1' && readType.f) || (c == '0' && readType.r) || (c == '-' && readType.d);
                back += declared ? c : '~';
            }
            p.AppendTerm(makeTerm(im, om));
            expected.push_back(im + " " + back);
        }
        const PLA q = test::makePLA(written(p));
        SCOPED_TRACE(written(p));
        EXPECT_EQ(q.nInputs, n);
        EXPECT_EQ(q.nOutputs, m);
        EXPECT_EQ(q.inputNames, p.inputNames);
        EXPECT_EQ(q.outputNames, p.outputNames);
        std::vector<std::string> got;
        for (const Term& t : q.Terms()) got.push_back(t.im() + " " + t.omString());
        // Comparing vectors also checks that terms keep their order and that duplicates survive.
        EXPECT_EQ(got, expected);
        EXPECT_EQ(q.type, readType);
    }
}

}  // namespace
}  // namespace kaon
