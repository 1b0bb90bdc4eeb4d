/*
 * Checks ReadPLA against two tables, one of texts it must accept and one of texts it must refuse,
 * and then against random, endless and failing input. Accepted texts are compared by sizes, type,
 * names and terms, where the terms appear as the reader stores them and not as they were written.
 * Refused texts are compared by the whole message, including the line number. Most tests read from
 * memory through test::makePLA or a PLASource callback, and the last ones use real files in a
 * temporary directory. Random tests use fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

// The word "fixture" is the name under which the texts are read. It takes the place a file path
// has in the messages.
const std::string badFixture = "I/O Exception: Bad or damaged PLA file: fixture";

// The message of the exception that reading text raises, or "" when none.
std::string readError(const std::string& text) {
    // Catches the base class and hands on only the text, so an exception of another kind shows up
    // as a message that does not match.
    try {
        test::makePLA(text);
    } catch (const CException& e) {
        return e.getMessage();
    }
    return "";
}

// Terms as "IM OM" strings, in order.
std::vector<std::string> termsOf(const PLA& p) {
    std::vector<std::string> v;
    // The output part is read back after the type has been applied, so an output written as 0
    // under type fd comes back as '~'.
    for (const Term& t : p.Terms()) v.push_back(t.im() + " " + t.omString());
    return v;
}

// One text with the PLA it must give. The names default to empty lists, so a case that leaves them
// out also checks that the reader stored no names.
struct GoodCase {
    const char* what;
    std::string text;
    std::uint32_t inputs;
    std::uint32_t outputs;
    const char* type;
    std::vector<std::string> terms;
    std::vector<std::string> inputNames = {};
    std::vector<std::string> outputNames = {};
};

const std::string head = ".i 3\n.o 2\n";

// An output value that the type does not list is stored as '~': under fd "10" becomes "1~", under
// fr it stays "10". The characters 2, 3 and 4 stand for '-', '~' and '1', so "234" becomes "-~1".
// The type fd is assumed only when a row arrives before a .type line, which is why a file without
// rows or .type has an empty type. Line length leaves out the break and the joining backslash: 1 +
// 150,000 + 149,998 gives 299,999, the longest line allowed.
const GoodCase goodCases[] = {
    {"default type fd", head + "1-0 10\n0-- 01\n.e\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"type fr", head + ".type fr\n1-0 10\n0-- 01\n.e\n", 3, 2, "fr", {"1-0 10", "0-- 01"}},
    {"type f", head + ".type f\n1-0 10\n0-- 01\n.e\n", 3, 2, "f", {"1-0 1~", "0-- ~1"}},
    {"type letters in any order", head + ".type rf\n1-0 10\n", 3, 2, "fr", {"1-0 10"}},
    {"type lines add up", head + ".type r\n.type ff\n1-0 10\n", 3, 2, "fr", {"1-0 10"}},
    {"type fdr keeps every value", ".i 1\n.o 4\n.type fdr\n1 01-~\n", 1, 4, "fdr", {"1 01-~"}},
    {"undeclared values become undefined", ".i 1\n.o 4\n.type d\n1 01-~\n", 1, 4, "d", {"1 ~~-~"}},
    {"renamed characters 2 3 4", ".i 3\n.o 3\n.type fdr\n2-1 234\n", 3, 3, "fdr", {"--1 -~1"}},
    {"bar between the parts", head + "1-0|10\n", 3, 2, "fd", {"1-0 1~"}},
    {"tabs and repeated separators", head + "\t1-0 |\t| 10\t\n", 3, 2, "fd", {"1-0 1~"}},
    {"output part on the next line", head + "1-0\n10\n0--\n\n   \n01\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"output part on a continued line", head + "1-0\n1\\\n0 extra\n", 3, 2, "fd", {"1-0 1~"}},
    {"text after the output part", head + "1-0 10 # note\n0-- 01 more tokens\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"comments and empty lines", "# c\n\n.i 3\n# c\n.o 2\n\n1-0 10\n#\n", 3, 2, "fd", {"1-0 1~"}},
    {"everything after .e ignored", head + "1-0 10\n.e\n.bogus\n1 2 3\n\\", 3, 2, "fd", {"1-0 1~"}},
    {".end stops reading", head + "1-0 10\n.end\nxyz\n", 3, 2, "fd", {"1-0 1~"}},
    {".p matching", head + ".p 2\n1-0 10\n0-- 01\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {".p 0 never compared", head + ".p 0\n1-0 10\n0-- 01\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"extra operands ignored", ".i 3 9\n.o 2 x\n.p 1 5\n.type f r\n1-0 10\n", 3, 2, "f", {"1-0 1~"}},
    {"names", head + ".ilb a b c\n.ob y0 y1\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}, {"a", "b", "c"}, {"y0", "y1"}},
    {"name lines add up", head + ".ilb a\n.ilb b|c\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}, {"a", "b", "c"}},
    {"names before the sizes", ".ob p q\n.ilb a b c\n" + head + "1-0 10\n", 3, 2, "fd", {"1-0 1~"}, {"a", "b", "c"},
     {"p", "q"}},
    {"empty name line gives no names", head + ".ilb\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"CR LF line ends", ".i 3\r\n.o 2\r\n1-0 10\r\n0--\r\n01\r\n.e\r\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"continuation joins without separator", head + "1-\\\n0 1\\\n0\n", 3, 2, "fd", {"1-0 1~"}},
    {"continuation with CR LF", head + "1-\\\r\n0 10\r\n", 3, 2, "fd", {"1-0 1~"}},
    {"continued keyword", ".\\\ni 3\n.o 2\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"last line without line break", head + "1-0 10", 3, 2, "fd", {"1-0 1~"}},
    {"file ending inside a continuation", head + "1-0 10\\", 3, 2, "fd", {"1-0 1~"}},
    {"atoi reading of counts", ".i +3\n.o 2abc\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"same .i again after terms", head + "1-0 10\n.i 3\n0-- 01\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {".i changed before any term", ".i 5\n.o 1\n.i 3\n.o 2\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"type set by a later .type", head + "1-0 10\n.type r\n0-- 01\n", 3, 2, "fdr", {"1-0 1~", "0-- 01"}},
    {"no terms keeps the listed type", ".i 2\n.o 1\n.type r\n.e\n", 2, 1, "r", {}},
    {"no terms and no type", ".i 2\n.o 1\n", 2, 1, "", {}},
    {"0 outputs without terms", ".i 2\n.o 0\n", 2, 0, "", {}},
    {"empty file", "", 0, 0, "", {}},
    {"line of exactly the longest length", head + "#" + std::string(299'998, 'x') + "\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"joined line of exactly the longest length",
     head + "#" + std::string(150'000, 'x') + "\\\r\n" + std::string(149'998, 'x') + "\r\n1-0 10\n", 3, 2, "fd",
     {"1-0 1~"}},
    {"output part on a last line without line break", head + "1-0\n10", 3, 2, "fd", {"1-0 1~"}},
    // Rows read by counting their characters.
    {"row split into several fields", head + "1 -0 1 0\n", 3, 2, "fd", {"1-0 1~"}},
    {"parts joined in one field", head + "1-010\n", 3, 2, "fd", {"1-0 1~"}},
    {"parts divided inside a field", head + "1-01 0\n0 -- 01\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"output part split", ".i 2\n.o 5\n10 10 1-1\n", 2, 5, "fd", {"10 1~1-1"}},
    {"row carried over lines", head + "1-\n0 1\n0\n0-- 01\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"carried over comment and empty lines", head + "1-0 1\n# note\n\n  \n0\n", 3, 2, "fd", {"1-0 1~"}},
    {"carried over with CR LF", ".i 3\r\n.o 2\r\n1-\r\n0 10\r\n", 3, 2, "fd", {"1-0 1~"}},
    {"carried onto a last line without line break", head + "1-0 1\n0", 3, 2, "fd", {"1-0 1~"}},
    {"comment glued to a row", head + "1-0 10# note\n0-- 01#\n", 3, 2, "fd", {"1-0 1~", "0-- ~1"}},
    {"comment after a split row", head + "1 -0 1 0 # note\n", 3, 2, "fd", {"1-0 1~"}},
    {"comment inside a carried row", head + "1-0#\n10\n", 3, 2, "fd", {"1-0 1~"}},
    {"line of a blank and a comment", head + " # note\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"name line before the header", "test2\n" + head + "1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"name line after comments, with blanks", "# c\n\n  fn_1 \n" + head + "1-0 10\n", 3, 2, "fd", {"1-0 1~"}},
    {"name line alone", "x\n", 0, 0, "", {}},
    // A name list of the wrong length is dropped, the other kept.
    {"input names too few", head + ".ilb a b\n.ob y0 y1\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}, {}, {"y0", "y1"}},
    {"output names too many", head + ".ilb a b c\n.ob a b c\n1-0 10\n", 3, 2, "fd", {"1-0 1~"}, {"a", "b", "c"}},
    {"names given, no sizes", ".ilb a\n", 0, 0, "", {}},
};

// Carries no state of its own; it only gives the table below a suite to run under.
class ReaderAccepts : public testing::TestWithParam<GoodCase> {};

TEST_P(ReaderAccepts, Reads) {
    const GoodCase& c = GetParam();
    // A refused text throws here and fails the case before the comparisons are reached.
    const PLA p = test::makePLA(c.text);
    EXPECT_EQ(p.nInputs, c.inputs);
    EXPECT_EQ(p.nOutputs, c.outputs);
    EXPECT_EQ(p.type.toString(), c.type);
    // Compares order and number as well, so a row lost, doubled or merged with another is noticed.
    EXPECT_EQ(termsOf(p), c.terms);
    EXPECT_EQ(p.inputNames, c.inputNames);
    EXPECT_EQ(p.outputNames, c.outputNames);
}

// Cases are named by their index in the table because the descriptions contain blanks and dots,
// which GoogleTest does not accept in test names. Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Grammar, ReaderAccepts, testing::ValuesIn(goodCases),
                         [](const testing::TestParamInfo<GoodCase>& i) { return "case" + std::to_string(i.index); });

// One text that must be refused. It is a std::string and not a plain pointer because some cases
// contain NUL bytes, which would end a C string early.
struct BadCase {
    const char* what;
    std::string text;
    std::string reason;  // after "file name: "
};

const BadCase badCases[] = {
    {".i 0", ".i 0\n", "line 1: .i needs a positive number"},
    {".i without digits", ".i abc\n", "line 1: .i needs a positive number"},
    {".i without operand", "# c\n.i\n", "line 2: .i needs a positive number"},
    {".i negative", ".i -3\n", "line 1: .i needs a positive number"},
    {".i beyond 32 bits", ".i 4000000000\n", "line 1: .i gives more than 299,999 inputs"},
    {".i beyond 64 bits", ".i 99999999999999999999\n", "line 1: .i gives more than 299,999 inputs"},
    {".i larger than a line can hold", ".i 300000\n", "line 1: .i gives more than 299,999 inputs"},
    {".o negative", ".i 3\n.o -1\n", "line 2: .o needs a number of 0 or more"},
    {".o below -2^64", ".i 3\n.o -99999999999999999999\n", "line 2: .o needs a number of 0 or more"},
    {".o beyond 64 bits", ".i 3\n.o 99999999999999999999\n", "line 2: .o gives more than 299,999 outputs"},
    {".o before .i", ".o 2\n.i 3\n", "line 1: .o comes before .i"},
    {".p before .i", ".p 1\n.i 3\n", "line 1: .p comes before .i"},
    {".p negative", head + ".p -1\n", "line 3: .p needs a number of 0 or more"},
    {".p beyond 32 bits", head + ".p 4294967296\n", "line 3: .p gives more than 4,294,967,295 terms"},
    {".p larger than the terms", head + ".p 5\n1-0 10\n1-0 10\n1-0 10\n1-0 10\n",
     "line 7: .p gives 5 terms but 4 were read"},
    {".p smaller than the terms", head + ".p 1\n1-0 10\n0-- 01\n.e\nxx\n", "line 6: .p gives 1 term but 2 were read"},
    {".p counted at a last line without line break", head + ".p 2\n1-0 10", "line 4: .p gives 2 terms but 1 was read"},
    {".p huge without terms", head + ".p 4000000000\n", "line 3: .p gives 4000000000 terms but 0 were read"},
    {".type with another letter", head + ".type fx\n", "line 3: .type letter 'x' is not f, d or r"},
    {".type in capitals", head + ".type F\n", "line 3: .type letter 'F' is not f, d or r"},
    {"unknown keyword .mv", ".mv 3\n", "line 1: unknown keyword .mv"},
    {"unknown keyword .phase", head + ".phase 01\n", "line 3: unknown keyword .phase"},
    {"keyword in capitals", ".I 3\n", "line 1: unknown keyword .I"},
    {"keyword glued to operand", ".i3\n", "line 1: unknown keyword .i3"},
    {"lone dot", head + ".\n", "line 3: unknown keyword ."},
    {"long unknown keyword", "." + std::string(50, 'k') + "\n",
     "line 1: unknown keyword ." + std::string(39, 'k') + "..."},
    {"unknown keyword with a control character", std::string(".a\x01" "b\n"), "line 1: unknown keyword .a?b"},
    {"keyword after a blank is a term line", " .i 3\n", "line 1: a row before .i"},
    {"term before .i", "1-0 10\n", "line 1: a row before .i"},
    {"input part too short", head + "10 10\n", "line 3: the row has 2 input characters where .i gives 3"},
    {"input part too long", head + "1-00 10\n", "line 3: the row has 4 input characters where .i gives 3"},
    {"input character 3", head + "1-3 10\n", "line 3: input 3 of the row is '3', not 0, 1, - or 2"},
    {"input character x", head + "1x0 10\n", "line 3: input 2 of the row is 'x', not 0, 1, - or 2"},
    {"output part too short", head + "1-0 1\n", "line 3: the row has 1 output character where .o gives 2"},
    {"output part too long", head + "1-0 101\n", "line 3: the row has 3 output characters where .o gives 2"},
    {"output character x", head + "1-0 1x\n", "line 3: output 2 of the row is 'x', not 0, 1, -, ~, 2, 3 or 4"},
    {"output character 5", head + "1-0 15\n", "line 3: output 2 of the row is '5', not 0, 1, -, ~, 2, 3 or 4"},
    {"no output part before the end", head + "1-0\n\n", "line 3: the row has 0 output characters where .o gives 2"},
    {"output part sought on a comment line", head + "1-0\n# 10\n",
     "line 3: the row has 0 output characters where .o gives 2"},
    {"output part sought on a keyword line", head + "1-0\n.e\n",
     "line 3: the row has 0 output characters where .o gives 2"},
    {"continued input part at the end", head + "1-0\\\n", "line 3: the row has 0 output characters where .o gives 2"},
    {"term with 0 outputs and an output part", ".i 2\n10 1\n", "line 2: a row before .o"},
    {"term with 0 outputs and no output part", ".i 2\n10\n", "line 2: a row before .o"},
    {"term with .o 0", ".i 2\n.o 0\n10\n", "line 3: a row where .o gives 0 outputs"},
    {".i changed after terms", head + "1-0 10\n.i 2\n10 10\n",
     "line 4: .i changes the number of inputs after rows were read"},
    {".o changed after terms", head + "1-0 10\n.o 1\n1-0 1\n",
     "line 4: .o changes the number of outputs after rows were read"},
    {"NUL in the input part", head + std::string("1\0000 10\n", 7),
     "line 3: input 2 of the row is byte 0x00, not 0, 1, - or 2"},
    {"NUL in the output part", head + std::string("1-0 1\0\n", 7),
     "line 3: output 2 of the row is byte 0x00, not 0, 1, -, ~, 2, 3 or 4"},
    {"NUL at the start of a line", std::string("\0i 3\n", 5), "line 1: a row before .i"},
    {"line one longer than the longest", head + "#" + std::string(299'999, 'x') + "\n",
     "line 3: a line longer than 299,999 characters"},
    {"joined line one longer than the longest",
     head + "#" + std::string(150'000, 'x') + "\\\n" + std::string(149'999, 'x') + "\n",
     "line 3: a line longer than 299,999 characters"},
    {"long line without line break", head + std::string(400'000, '1'), "line 3: a line longer than 299,999 characters"},
    {"line numbers count joined lines", head + "1-\\\n0 10\n1x0 10\n",
     "line 5: input 2 of the row is 'x', not 0, 1, - or 2"},
    // Rows read by counting still refuse what does not add up.
    {"short row followed by a full one", head + "1-0 1\n0-- 01\n",
     "line 3: the row has 1 output character where .o gives 2"},
    {"row without outputs followed by a full one", head + "1-0\n0-- 01\n",
     "line 3: the row has 0 output characters where .o gives 2"},
    {"short split row followed by a full one", head + "1 -0 1\n0-- 01\n",
     "line 3: the row has 4 characters where .i + .o gives 5"},
    {"one field too long", head + "1-0101\n", "line 3: the row has 6 characters where .i + .o gives 5"},
    {"text after a split row", head + "1 -0 10 11\n", "line 3: the row has 7 characters where .i + .o gives 5"},
    {"text after a carried row", head + "1-\n0 10 1\n",
     "line 3: the row, carried over to line 4, has 6 characters where .i + .o gives 5"},
    {"carried row running over inside its line", head + "1-\n0 100\n",
     "line 3: the row, carried over to line 4, has 6 characters where .i + .o gives 5"},
    {"carried row cut by a keyword", head + "1-\n0 1\n.e\n",
     "line 3: the row, carried over to line 4, has 4 characters where .i + .o gives 5"},
    {"carried row cut by the end", head + "1-\n\n0 1\n# c\n",
     "line 3: the row, carried over to line 5, has 4 characters where .i + .o gives 5"},
    {"output character where a carried row goes on", head + "1-0 1\nx\n",
     "line 4: output 2 of the row is 'x', not 0, 1, -, ~, 2, 3 or 4"},
    {"second name line", "name\nother\n.i 3\n", "line 2: a row before .i"},
    {"name line of row characters", "01\n.i 2\n", "line 1: a row before .i"},
    {"name line of two tokens", "my fn\n.i 3\n", "line 1: a row before .i"},
    {"name line after a keyword", ".i 3\nname\n.o 2\n", "line 2: a row before .o"},
    {"name line after the header", head + "name\n", "line 3: input 1 of the row is 'n', not 0, 1, - or 2"},
};

// Kept apart from the accepting suite because its parameter is a BadCase; it has no state either.
class ReaderRejects : public testing::TestWithParam<BadCase> {};

TEST_P(ReaderRejects, NamingLineAndReason) {
    // A text that is wrongly accepted gives an empty message here, so it fails the same comparison
    // as a wrong reason does.
    EXPECT_EQ(readError(GetParam().text), badFixture + ": " + GetParam().reason) << GetParam().what;
}

// Index names serve here for the same reason as above, and the description is printed with a
// failure to tell which case it was.
INSTANTIATE_TEST_SUITE_P(Grammar, ReaderRejects, testing::ValuesIn(badCases),
                         [](const testing::TestParamInfo<BadCase>& i) { return "case" + std::to_string(i.index); });

// A row's characters cut at random places, joined by blanks, bars, line
// breaks, comment lines and empty lines, with a comment glued after it at times.
std::string cutRow(const std::string& chars, std::mt19937& rng) {
    // The row must survive each of these seven separators. The last three end the line, so the
    // characters behind them have to be carried over to the same row.
    static const char* const joins[] = {" ", "\t", "|", " | ", "\n", "\n# note\n", "\n\n"};
    std::string s;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // A cut comes before about every third character but not before the first, so a row starts
        // at the beginning of its own line. The 7 must match the number of joins.
        if (i > 0 && rng() % 3 == 0) s += joins[rng() % 7];
        s += chars[i];
    }
    // In about one row of four a comment follows the last character directly, without a blank, and
    // must not be counted as part of the row.
    return s + (rng() % 4 == 0 ? "# after\n" : "\n");
}

// The plain two-field form is the truth: the same rows cut anywhere read
// alike. With one character dropped from a cut row, followed by plain rows,
// the file is refused: the next row's input part runs past .i + .o. (A row
// that is only an input part takes the first field of a later line as its
// outputs, as the plain form always has; with one input that field can be the
// next row's input part, so the damage is checked from two inputs on.)
TEST(PLAReader, RowsCutAnywhereReadAsThePlainForm) {
    // The fixed seed gives the same 300 files in each run.
    std::mt19937 rng(2024);
    // Both sets include the digits that stand for other characters, so these are also read from
    // cut rows.
    const std::string inputValues = "01-2", outputValues = "01-~234";
    for (int round = 0; round < 300; ++round) {
        // Gives 1 to 6 inputs, 1 to 4 outputs and 1 to 5 rows. The damaged row is drawn from the
        // rows that exist, so each round has exactly one, possibly the last.
        const std::size_t ni = 1 + rng() % 6, no = 1 + rng() % 4, rows = 1 + rng() % 5, damagedRow = rng() % rows;
        const std::string header = ".i " + std::to_string(ni) + "\n.o " + std::to_string(no) + "\n";
        std::string plain = header, cut = header, damaged = header;
        // Builds three files from the same characters: plain with two fields per row, cut with
        // random separators, and damaged, which is cut up to the damaged row and plain after it.
        for (std::size_t r = 0; r < rows; ++r) {
            std::string in, out;
            for (std::size_t i = 0; i < ni; ++i) in += inputValues[rng() % inputValues.size()];
            for (std::size_t o = 0; o < no; ++o) out += outputValues[rng() % outputValues.size()];
            plain += in + " " + out + "\n";
            cut += cutRow(in + out, rng);
            if (r < damagedRow) damaged += cutRow(in + out, rng);
            // Dropping the first character leaves the row one short: with 3 inputs and 2 outputs
            // it has 4 characters where 5 are needed. As the last row it meets the end of the file
            // instead of a following row.
            if (r == damagedRow) damaged += cutRow((in + out).substr(1), rng);
            if (r > damagedRow) damaged += in + " " + out + "\n";
        }
        // Stops the test at once, because the next line reads the same text with makePLA, which
        // would throw.
        ASSERT_EQ(readError(cut), "") << cut;
        EXPECT_EQ(termsOf(test::makePLA(cut)), termsOf(test::makePLA(plain))) << cut;
        if (ni >= 2) {
            // Only the start of the message is checked, since the line and the reason depend on
            // where the random cuts fell.
            EXPECT_EQ(readError(damaged).rfind(badFixture + ": line ", 0), 0u) << damaged;
        }
    }
}

// An endless text: a head, then one unit repeated; counts what the reader takes.
struct Endless {
    Endless(std::string prefix, const std::string& unit) : head(std::move(prefix)) {
        // Repeating the unit 4096 times lets one call hand over many bytes even when the unit is a
        // single character.
        for (std::size_t i = 0; i < 4096; ++i) block += unit;
    }
    // Total of the bytes handed to the reader so far. It also decides whether the head or the
    // block is served next.
    std::size_t served = 0;
    std::string head, block;
};

// Reads the endless text and returns the error message, or an empty string if the reader accepted
// it. The caller looks at served afterwards, which is why the argument is taken by reference.
std::string readEndless(Endless& endless) {
    std::size_t at = 0;  // position in the head, then in the repeated block
    const PLASource source = [&](char* into, std::size_t room) -> std::ptrdiff_t {
        // The head is served until served reaches its size, and the block from then on. Both
        // conditions change together: after the 10 bytes of the head, at wraps to 0 and the block
        // starts at its first byte.
        const std::string& s = endless.served < endless.head.size() ? endless.head : endless.block;
        // A call never copies across the end of the current string, so it may give fewer bytes
        // than there is room for; the reader has to cope with such short reads.
        const std::size_t n = std::min(room, s.size() - at);
        std::memcpy(into, s.data() + at, n);
        endless.served += n;
        // The remainder turns the end of the block into its start again, so the text has no end
        // and only the reader can stop.
        at = (at + n) % s.size();
        return static_cast<std::ptrdiff_t>(n);
    };
    PLA p;
    try {
        ReadPLA(source, "fixture", p);
    } catch (const CException& e) {
        return e.getMessage();
    }
    return "";
}

TEST(PLAReader, EndlessLineIsRejectedAfterBoundedReading) {
    // Zeros without a line break form one line that never ends.
    Endless buf(head, "0");
    EXPECT_EQ(readEndless(buf), badFixture + ": line 3: a line longer than 299,999 characters");
    // The limit is reached after about 300,000 bytes. The bound leaves room for reading in chunks,
    // but fails if the reader goes on collecting the line.
    EXPECT_LT(buf.served, 1'000'000u);
}

TEST(PLAReader, EndlessContinuationIsRejectedAfterBoundedReading) {
    // Each unit of three bytes adds one character to the joined line, so about 900,000 bytes are
    // needed to pass the limit. That is why the bound is higher than in the test before.
    Endless buf(head, "-\\\n");
    EXPECT_EQ(readEndless(buf), badFixture + ": line 3: a line longer than 299,999 characters");
    EXPECT_LT(buf.served, 2'000'000u);
}

TEST(PLAReader, EndlessNameListIsRejectedAfterBoundedReading) {
    Endless buf(head, ".ilb a b c d e f g h\n");
    // Eight names a line: the line after the first 299,992 names holds the one too many.
    EXPECT_EQ(readEndless(buf), badFixture + ": line " + std::to_string(2 + 299'999 / 8 + 1) +
                                    ": .ilb lists more than 299,999 names");
    // The names span many short lines, so the line limit does not help here and the count of names
    // must stop the reading. At 21 bytes a line that happens after less than 800,000 bytes.
    EXPECT_LT(buf.served, 10'000'000u);
}

TEST(PLAReader, BinaryGarbageOnlyEverGivesTheBadFileError) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // Every second text starts with a valid header so that the random bytes reach the code for
        // rows. Without it, most of them would fail before .i.
        std::string text = round % 2 ? head : "";
        const std::size_t length = rng() % 2000;
        // Covers all 256 byte values, among them NUL, carriage returns and bytes above 127.
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(rng() % 256);
        const std::string error = readError(text);
        // Random bytes can form a valid text, and a length of 0 does, so an empty message is
        // accepted too. What must not appear is another kind of error, or a message without a line
        // number.
        EXPECT_TRUE(error.empty() || error.rfind(badFixture + ": line ", 0) == 0) << "round " << round << ": " << error;
    }
}

TEST(PLAReader, FailedStreamIsBadAfterItsLastLine) {
    // Exactly one read chunk of 65,536 bytes on 9,003 lines, then the failure.
    std::string text = head;
    for (int i = 0; i < 9000; ++i) text += "1-0 10\n";
    // The head and the rows take 10 + 9,000 * 7 = 63,010 bytes. A comment line of '#', 2,524 times
    // 'x' and a line break fills the chunk to 65,536, so the failure comes exactly between two
    // lines.
    text += "#" + std::string(65'536 - text.size() - 2, 'x') + "\n";
    // Serves the text, then fails as a device would.
    const PLASource serve = TextSource(text);
    bool servedAll = false;
    // The first call passes on the text and later calls return -1, which stands for a read error.
    // One call must take the whole text, because whatever it left over would not be served.
    const PLASource failing = [&](char* into, std::size_t room) -> std::ptrdiff_t {
        const std::ptrdiff_t n = servedAll ? -1 : serve(into, room);
        servedAll = true;
        return n;
    };
    PLA p;
    // The line named is the last one read completely: 2 lines of the head, 9,000 rows and the
    // comment make 9,003.
    EXPECT_EQ(test::errorOf([&] { ReadPLA(failing, "fixture", p); }),
              badFixture + ": line 9003: the file cannot be read past this line");
    // The rows read before the failure stay in the PLA, although the call threw.
    EXPECT_EQ(p.size(), 9000u);
}

TEST(PLAReader, BadFileKeepsWhatWasRead) {
    const std::string text = head + "1-0 10\n0-- 01\n1x1 11\n";
    PLA p;
    // The third row breaks off at its second input, 'x', so nothing of that row may show up in the
    // terms.
    EXPECT_THROW(ReadPLA(TextSource(text), "fixture", p), IOException);
    EXPECT_EQ(termsOf(p), (std::vector<std::string>{"1-0 1~", "0-- ~1"}));
}

TEST(PLAReader, EmptiesTheContainerButKeepsItsType) {
    // Fills the PLA with other sizes, names and a term first, so that anything left over from
    // before would be seen below.
    PLA p = test::makePLA(".i 2\n.o 1\n.ilb a b\n11 1\n");
    // Sets the type to r alone. The text read next has no .type line, so this type has to remain
    // instead of giving way to fd.
    p.type = PLAType{false, false, true};
    const std::string text = head + "1-0 10\n";
    ReadPLA(TextSource(text), "fixture", p);
    EXPECT_EQ(p.nInputs, 3u);
    EXPECT_EQ(p.type.toString(), "r");
    // The names "a" and "b" belonged to the old two inputs and must not remain beside three new
    // ones.
    EXPECT_TRUE(p.inputNames.empty());
    // Under type r only the value 0 is listed, so the 1 of "10" becomes '~' and the 0 stays.
    EXPECT_EQ(termsOf(p), (std::vector<std::string>{"1-0 ~0"}));
}

TEST(PLAReader, ReadsByFileName) {
    const test::TempDir dir;
    const auto path = dir.path() / "f.pla";
    dir.write("f.pla", head + ".ilb a b c\n1-0 10\n");
    PLA p;
    // This overload opens the file itself and takes no separate name for the messages.
    ReadPLA(path.string(), p);
    EXPECT_EQ(termsOf(p), (std::vector<std::string>{"1-0 1~"}));
    EXPECT_EQ(p.inputNames, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PLAReader, BadFileNamesTheFile) {
    const test::TempDir dir;
    const auto path = dir.write("bad.pla", ".mv 3\n").string();
    PLA p;
    try {
        ReadPLA(path, p);
        FAIL();
    } catch (const IOException& e) {
        // The path stands in the message just as it was passed, where the texts read from memory
        // have "fixture".
        EXPECT_EQ(e.getMessage(), "I/O Exception: Bad or damaged PLA file: " + path + ": line 1: unknown keyword .mv");
    }
}

TEST(PLAReader, MissingFileAndDirectoryCannotBeOpened) {
    const test::TempDir dir;
    // A directory is tried as well because POSIX systems let one be opened for reading and report
    // an error only at the first read. It must still give the message for a file that cannot be
    // opened, not the one for a damaged PLA file.
    for (const std::string& path : {(dir.path() / "none.pla").string(), dir.path().string()}) {
        PLA p;
        try {
            ReadPLA(path, p);
            ADD_FAILURE() << path;
        } catch (const IOException& e) {
            EXPECT_EQ(e.getMessage(), "I/O Exception: Cannot open file: " + path);
        }
    }
}

}  // namespace
}  // namespace kaon
