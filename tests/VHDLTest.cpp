/*
 * Holds the VHDL writer to its exact text, its names, its errors and, through GHDL, to the meaning
 * of what it writes. The two case tables are each used twice: one test writes the cases and
 * compares text, and a later one writes them again for GHDL to analyse. WriteVHDL changes the PLA
 * it is given, adding default names and the term index, so every case builds its PLA anew instead
 * of sharing one. Random functions go the whole way: PLA text is generated, parsed, tabulated,
 * written and simulated against the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/VHDL.h"
#include "Support/Ghdl.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::TempDir;

// The first flag is the on-set and the second the don't-care set, so f sets the first alone and fd
// the first two.
const PLAType typeF{true, false, false};
const PLAType typeFD{true, true, false};

// Builds a PLA straight from its parts, without the PLA parser, so a test can choose any type and
// any name lists, empty ones included. Each row is an input cube and an output part, which should
// hold n and m characters; rows keep their order, which decides the t_k numbering in the written
// file.
PLA makeFunction(std::uint32_t n, std::uint32_t m, const std::vector<std::string>& ilb,
                 const std::vector<std::string>& ob, const std::vector<std::pair<std::string, std::string>>& rows,
                 PLAType type = typeFD) {
    PLA p(n, m, type);
    p.inputNames = ilb;
    p.outputNames = ob;
    for (const auto& [im, om] : rows) {
        Term t;
        t.setCube(im);
        t.setOM(om);
        p.AppendTerm(t);
    }
    return p;
}

// Splits at each newline and leaves the newlines out. Blank lines stay as empty strings, so an
// index matches the line's place in the file; text after the last newline is dropped, so "a\n\nb"
// gives "a" and "".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t begin = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        result.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return result;
}

// These are three lines, the last one blank, which puts the entity line at index 3 in the checks
// by line number further down.
const std::string header = "library IEEE;\nuse IEEE.std_logic_1164.all;\n\n";

// The function of the example: inputs a, b, output f, terms 1- and 01.
PLA example() { return test::makePLA(".i 2\n.o 1\n.ilb a b\n.ob f\n1- 1\n01 1\n.e\n"); }

// Kept apart from the entity name, because two cases write the same function under different file
// names and differ only in that name.
const std::string exampleBody =
    "   port( a, b: in std_logic;\n"
    "         f: out std_logic);\n";
// Term 1- fixes only a, so t_0 is a; term 01 needs a at 0 and b at 1, so t_1 is n_a and b. Both
// terms have a '1' for f, hence the closing or. n_b is declared and driven although no term reads
// it.
const std::string exampleArchitecture =
    "   signal t_0, t_1: std_logic;\n"
    "   signal n_a, n_b: std_logic;\n"
    "\n"
    "begin\n"
    "   n_a <= not a;\n"
    "   n_b <= not b;\n"
    "\n"
    "   t_0 <= a;\n"
    "   t_1 <= n_a and b;\n"
    "\n"
    "   f <= t_0 or t_1;\n"
    "end PLA;\n";

// Functions written whole: the file name (relative to a fresh directory) and the exact text.
struct TextCase {
    // Label shown in the trace when the case fails.
    const char* what;
    // A plain function pointer, so the lambdas in the table must capture nothing. It is called
    // once per use, since writing alters the PLA it returns.
    PLA (*function)();
    // The name without its extension becomes the entity name, so it must agree with the name
    // spelled out in text.
    const char* file;
    std::string text;
};

// The table is built at the first call and shared by the exact-text test and the GHDL test, so a
// case added here is also analysed in both language revisions.
const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {"the example", example, "design.vhd",
         header + "entity design is\n" + exampleBody + "end design;\n\narchitecture PLA of design is\n" +
             exampleArchitecture},
        {"the example named after a reserved word", example, "out.vhd",
         header + "entity \\out\\ is\n" + exampleBody + "end \\out\\;\n\narchitecture PLA of \\out\\ is\n" +
             exampleArchitecture},
        {"no names, so default names", [] { return test::makePLA(".i 2\n.o 1\n1- 1\n0- 0\n"); }, "d.vhdl",
         header +
             "entity d is\n"
             "   port( x0, x1: in std_logic;\n"
             "         y0: out std_logic);\n"
             "end d;\n\n"
             "architecture PLA of d is\n"
             "   signal t_0, t_1: std_logic;\n"
             "   signal n_x0, n_x1: std_logic;\n"
             "\n"
             "begin\n"
             "   n_x0 <= not x0;\n"
             "   n_x1 <= not x1;\n"
             "\n"
             "   t_0 <= x0;\n"
             "   t_1 <= n_x0;\n"
             "\n"
             "   y0 <= t_0;\n"
             "end PLA;\n"},
        {"a universal term, a term without '1', an output without '1'",
         [] { return test::makePLA(".i 3\n.o 3\n.type fdr\n.ilb a b c\n.ob f g h\n--- 100\n101 -1-\n0-0 0-0\n"); },
         "e.vhd",
         header +
             "entity e is\n"
             "   port( a, b, c: in std_logic;\n"
             "         f, g, h: out std_logic);\n"
             "end e;\n\n"
             "architecture PLA of e is\n"
             "   signal t_0, t_1, t_2: std_logic;\n"
             "   signal n_a, n_b, n_c: std_logic;\n"
             "\n"
             "begin\n"
             "   n_a <= not a;\n"
             "   n_b <= not b;\n"
             "   n_c <= not c;\n"
             "\n"
             "   t_0 <= '1';\n"
             "   t_1 <= a and n_b and c;\n"
             "   t_2 <= n_a and n_c;\n"
             "\n"
             "   f <= t_0;\n"
             "   g <= t_1;\n"
             "   h <= '0';\n"
             "end PLA;\n"},
        // An empty list would leave "signal : std_logic;" or "port( : in ...": such
        // declarations and clauses are left out.
        {"no terms", [] { return test::makePLA(".i 2\n.o 1\n.type f\n"); }, "none.vhd",
         header +
             "entity none is\n"
             "   port( x0, x1: in std_logic;\n"
             "         y0: out std_logic);\n"
             "end none;\n\n"
             "architecture PLA of none is\n"
             "   signal n_x0, n_x1: std_logic;\n"
             "\n"
             "begin\n"
             "   n_x0 <= not x0;\n"
             "   n_x1 <= not x1;\n"
             "\n"
             "\n"
             "   y0 <= '0';\n"
             "end PLA;\n"},
        {"no outputs", [] { return PLA(2, 0, typeF); }, "noout.vhd",
         header +
             "entity noout is\n"
             "   port( x0, x1: in std_logic);\n"
             "end noout;\n\n"
             "architecture PLA of noout is\n"
             "   signal n_x0, n_x1: std_logic;\n"
             "\n"
             "begin\n"
             "   n_x0 <= not x0;\n"
             "   n_x1 <= not x1;\n"
             "\n"
             "\n"
             "end PLA;\n"},
        {"no inputs", [] { return PLA(0, 2, typeF); }, "noin.vhd",
         header +
             "entity noin is\n"
             "   port( y0, y1: out std_logic);\n"
             "end noin;\n\n"
             "architecture PLA of noin is\n"
             "\n"
             "begin\n"
             "\n"
             "\n"
             "   y0 <= '0';\n"
             "   y1 <= '0';\n"
             "end PLA;\n"},
        {"no signal at all", [] { return PLA(0, 0, typeF); }, "empty.vhd",
         header +
             "entity empty is\n"
             "end empty;\n\n"
             "architecture PLA of empty is\n"
             "\n"
             "begin\n"
             "\n"
             "\n"
             "end PLA;\n"},
    };
    return cases;
}

TEST(VHDLWriter, WritesTheExactText) {
    for (const auto& c : textCases()) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        // The file exists before the write: a writer that appended would leave this sentence ahead
        // of the expected text and fail the comparison.
        const auto path = dir.write(c.file, "an older and longer file that must be replaced\n\n\n\n\n\n\n\n\n\n\n\n\n");
        PLA pla = c.function();
        WriteVHDL(path.string(), pla);
        EXPECT_EQ(test::readFile(path), c.text);
    }
}

// The caller's PLA is changed for good: names missing before the call are filled in as x0, x1 and
// y0, and terms can be reached by index afterwards. Indices count from 0, so the second term, 01,
// has termIndex 1.
TEST(VHDLWriter, GivesDefaultNamesAndAnIndexThatStay) {
    const TempDir dir;
    PLA pla = test::makePLA(".i 2\n.o 1\n1- 1\n01 1\n");
    WriteVHDL((dir.path() / "x.vhd").string(), pla);
    EXPECT_EQ(pla.inputNames, (std::vector<std::string>{"x0", "x1"}));
    EXPECT_EQ(pla.outputNames, (std::vector<std::string>{"y0"}));
    // An ASSERT and not an EXPECT, so that At is not called on an index that is not valid.
    ASSERT_TRUE(pla.IndexValid());
    EXPECT_EQ(pla.At(1).im(), "01");
    EXPECT_EQ(pla.At(1).termIndex, 1);
}

// The expected values fit one order of steps: cut at the last dot of the whole path, then drop
// everything up to the last backslash or, if there is none, the last slash. So "a\b/c.vhd" gives
// "b/c", and "my.dir\design" gives "my" because the dot in the directory part is the last one.
TEST(VHDLWriter, BaseName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"work\\adder.rev.vhd", "adder.rev"}, {"dir/sub/design.vhdl", "design"}, {"a\\b/c.vhd", "b/c"},
        {"my.dir\\design", "my"},             {"design", "design"},             {"design.vhd", "design"},
        {"dir/.vhd", ""},                     {"", ""},                         {"a.b/c", "a"},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(BaseName(path), base) << path;
}

TEST(VHDLWriter, TypeWithoutOnSetIsRefusedBeforeAnyFile) {
    // The three types lack the first flag and differ in the other two, so neither a don't-care set
    // nor an off-set makes up for a missing on-set.
    for (const PLAType type : {PLAType{false, false, true}, PLAType{false, true, false}, PLAType{false, true, true}}) {
        const TempDir dir;
        const auto path = dir.path() / "r.vhd";
        PLA pla = makeFunction(2, 1, {}, {}, {{"1-", "0"}}, type);
        try {
            WriteVHDL(path.string(), pla);
            ADD_FAILURE() << "no exception for type " << type.toString();
        } catch (const RuntimeException& e) {
            EXPECT_EQ(e.getMessage(), "Runtime Exception: On-set is not specified. Cannot export to VHDL.");
        }
        EXPECT_FALSE(std::filesystem::exists(path));
        // The function came without names, so an empty list here shows that the refusal precedes
        // the default names as well as the file.
        EXPECT_TRUE(pla.inputNames.empty());
    }
}

// Returns the message of the IOException, or a text that matches no expected message if the write
// succeeds. Other exception types pass through and fail the calling test. The PLA is taken by
// reference so that the caller can look at what the failed call left in it.
std::string ioError(const std::string& path, PLA& pla) {
    try {
        WriteVHDL(path, pla);
    } catch (const IOException& e) {
        return e.getMessage();
    }
    return "no exception";
}

TEST(VHDLWriter, UncreatableFileIsAnIOErrorAfterNamesAndIndex) {
    const TempDir dir;
    const std::string path = (dir.path() / "missing" / "x.vhd").string();
    PLA pla = example();
    // With the input names gone, finding x0 and x1 after the failure proves that names are given
    // before the file is opened.
    pla.inputNames.clear();
    EXPECT_EQ(ioError(path, pla), "I/O Exception: Cannot create a file: " + path);
    EXPECT_EQ(pla.inputNames, (std::vector<std::string>{"x0", "x1"}));
    EXPECT_TRUE(pla.IndexValid());
    // A directory exists but cannot be opened as a file to write, which is a different cause from
    // the missing parent above and must give the same message.
    EXPECT_EQ(ioError(dir.path().string(), pla), "I/O Exception: Cannot create a file: " + dir.path().string());
}

// A file cut short must not pass for written.
TEST(VHDLWriter, FailedWriteIsAnIOError) {
    // The device can be opened, but writes to it fail for lack of space. With buffered output that
    // may show only at the flush, so this catches a writer that checks the open alone.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    PLA pla = example();
    EXPECT_EQ(ioError("/dev/full", pla), "I/O Exception: Cannot create a file: /dev/full");
}

TEST(VHDLWriter, NameListsOfTheWrongLengthAreRefused) {
    const TempDir dir;
    const auto path = dir.path() / "x.vhd";
    PLA pla = example();
    // One name is left for two inputs. An empty list would be filled with default names; a list
    // that is present but too short must be refused.
    pla.inputNames.pop_back();
    try {
        WriteVHDL(path.string(), pla);
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.getMessage(), "Runtime Exception: WriteVHDL: Wrong number of signal names");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Names as PLA files give them, and the identifiers written for them: lines 4
// (entity), 5 and 6 (ports) and 11 (inverted inputs) of a file with terms.
struct NamesCase {
    // Names as given for the inputs and outputs; their counts also set the width of the function.
    std::vector<std::string> ilb, ob;
    // Decides which t_k are taken: with 2 terms, t_0 and t_1 belong to the generated signals,
    // while a port named t_2 may keep its name.
    std::size_t terms;
    std::string file;
    // Expected identifiers as they stand in the file, each list already joined with ", ". Extended
    // identifiers include their enclosing backslashes.
    std::string entity, inputs, outputs, inverted;
};

const std::vector<NamesCase>& namesCases() {
    static const std::vector<NamesCase> cases = {
        // Legal names stay as they are.
        {{"a", "B_2", "pla", "bit"}, {"Sum", "true"}, 1, "adder.vhd", "adder", "a, B_2, pla, bit", "Sum, true",
         "n_a, n_B_2, n_pla, n_bit"},
        {{"a[3]", "x.1", "3q"}, {"out"}, 1, "a.vhd", "a", "\\a[3]\\, \\x.1\\, \\3q\\", "\\out\\",
         "\\n_a[3]\\, \\n_x.1\\, \\n_3q\\"},
        {{"in", "signal", "Std_Logic", "IEEE", "std", "work"}, {"WAIT", "vunit"}, 1, "a.vhd", "a",
         "\\in\\, \\signal\\, \\Std_Logic\\, \\IEEE\\, \\std\\, \\work\\", "\\WAIT\\, \\vunit\\",
         "\\n_in\\, \\n_signal\\, \\n_Std_Logic\\, \\n_IEEE\\, \\n_std\\, \\n_work\\"},
        {{"_a", "a_", "a__b", "a1_b2"}, {"1"}, 1, "a.vhd", "a", "\\_a\\, \\a_\\, \\a__b\\, a1_b2", "\\1\\",
         "\\n__a\\, \\n_a_\\, \\n_a__b\\, n_a1_b2"},
        // Names alike but for letter case are kept apart by the case of extended identifiers.
        {{"a", "A", "b"}, {"B"}, 1, "x.vhd", "x", "\\a\\, \\A\\, \\b\\", "\\B\\", "\\n_a\\, \\n_A\\, \\n_b\\"},
        {{"a", "a"}, {"a"}, 1, "x.vhd", "x", "\\a\\, \\a#2\\", "\\a#3\\", "\\n_a\\, \\n_a#2\\"},
        // A port cannot take the name of a generated signal.
        {{"a", "n_a"}, {"N_A2", "n_b"}, 1, "x.vhd", "x", "a, \\n_a\\", "N_A2, n_b", "n_a, \\n_n_a\\"},
        {{"t_0", "T_1", "t_2"}, {"t_00"}, 2, "x.vhd", "x", "\\t_0\\, \\T_1\\, t_2", "t_00", "\\n_t_0\\, \\n_T_1\\, n_t_2"},
        {{"a[3]", "n_a[3]"}, {"f"}, 1, "x.vhd", "x", "\\a[3]\\, \\n_a[3]\\", "f", "\\n_a[3]#2\\, \\n_n_a[3]\\"},
        // Backslashes are doubled; bytes outside printable ASCII are written %XX.
        {{"a\\b", "\xC3\xA9", "x%41", "%C3%A9"}, {"q\x7F"}, 1, "x.vhd", "x", "\\a\\\\b\\, \\%C3%A9\\, \\x%41\\, \\%C3%A9#2\\",
         "\\q%7F\\", "\\n_a\\\\b\\, \\n_%C3%A9\\, \\n_x%41\\, \\n_%C3%A9#2\\"},
        // Entity names that are no basic identifier or meet a port or signal.
        {{"a"}, {"f"}, 1, "work\\adder.rev.vhd", "\\adder.rev\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "out.vhd", "\\out\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "A.vhd", "\\A\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "n_a.vhd", "\\n_a\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "T_0.vhd", "\\T_0\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "t_1.vhd", "t_1", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "std_logic.vhd", "\\std_logic\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "9sym.vhd", "\\9sym\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "my design.vhd", "\\my design\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, ".vhd", "\\_\\", "a", "f", "n_a"},
        {{"a"}, {"f"}, 1, "pla.vhd", "pla", "a", "f", "n_a"},
        {{"a[3]"}, {"f"}, 1, "a[3].vhd", "\\a[3]#2\\", "\\a[3]\\", "f", "\\n_a[3]\\"},
    };
    return cases;
}

// The function of a names case: each term fixes one input to '1' and one to '0'.
PLA namesFunction(const NamesCase& c) {
    const auto n = static_cast<std::uint32_t>(c.ilb.size());
    const auto m = static_cast<std::uint32_t>(c.ob.size());
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t k = 0; k < c.terms; ++k) {
        // With two inputs, term 0 is 10 and term 1 is 01. The position wraps at n, so there may be
        // more terms than inputs, but there must be at least one input.
        std::string im(n, '-');
        im[k % n] = '1';
        // With a single input both positions are 0, and the '0' would overwrite the '1' just set.
        if (n > 1) im[(k + 1) % n] = '0';
        rows.emplace_back(im, std::string(m, '1'));
    }
    return makeFunction(n, m, c.ilb, c.ob, rows);
}

TEST(VHDLNames, LegalNamesStayOthersBecomeExtendedIdentifiers) {
    for (const auto& c : namesCases()) {
        SCOPED_TRACE(c.file + ": " + c.inputs);
        const TempDir dir;
        PLA pla = namesFunction(c);
        WriteVHDL((dir.path() / c.file).string(), pla);
        const auto l = lines(test::readFile(dir.path() / c.file));
        // The checks below read up to index 10, so a shorter file must end the test here instead
        // of being read past its end.
        ASSERT_GE(l.size(), 14u);
        EXPECT_EQ(l[3], "entity " + c.entity + " is");
        EXPECT_EQ(l[4], "   port( " + c.inputs + ": in std_logic;");
        EXPECT_EQ(l[5], "         " + c.outputs + ": out std_logic);");
        EXPECT_EQ(l[6], "end " + c.entity + ";");
        EXPECT_EQ(l[8], "architecture PLA of " + c.entity + " is");
        // Index 9 holds the declaration of the term signals, which exists only because each case
        // has at least one term; without it this line would move up by one.
        EXPECT_EQ(l[10], "   signal " + c.inverted + ": std_logic;");
        // The container keeps its names.
        EXPECT_EQ(pla.inputNames, c.ilb);
        EXPECT_EQ(pla.outputNames, c.ob);
    }
}

// Every case above, written and analysed by GHDL in VHDL-93 and VHDL-2008,
// warnings counting as errors.
TEST(VHDLGhdl, EveryWrittenFileAnalyses) {
    KAON_REQUIRE_GHDL();
    // Runs both revisions even if the first fails, and adds the written file to the message, since
    // the temporary directory does not outlive the case.
    const auto analyse = [](const std::filesystem::path& path) {
        for (const char* std : {"93", "08"}) {
            const auto r = test::ghdlAnalyse({path}, std);
            EXPECT_TRUE(r.ok) << path.filename() << " --std=" << std << "\n" << r.log << test::readFile(path);
        }
    };
    for (const auto& c : textCases()) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        PLA pla = c.function();
        WriteVHDL((dir.path() / c.file).string(), pla);
        analyse(dir.path() / c.file);
    }
    for (const auto& c : namesCases()) {
        SCOPED_TRACE(c.file + ": " + c.inputs);
        const TempDir dir;
        PLA pla = namesFunction(c);
        const auto path = dir.path() / c.file;
        WriteVHDL(path.string(), pla);
        // A path with a backslash names a file of that name here.
        analyse(path);
    }
}

// Odd names for the simulated functions.
const std::vector<std::string> oddNames = {"a[3]", "x.1", "3q",  "in",   "out",     "signal", "A",  "a",
                                           "n_a",  "t_0", "t_1", "a\\b", "\xC3\xA9", "std",    "ok", "n_x0"};

// A random function of n inputs, m outputs and p terms of the given type,
// written as a PLA file text. Off-set values that would meet an on-set term of
// their output become '~', so the function stays consistent.
std::string randomPLA(std::mt19937& rng, std::uint32_t n, std::uint32_t m, std::uint32_t p, const std::string& type,
                      bool oddlyNamed) {
    // Repeated characters act as weights: in "01---" a '-' comes up three times in five, which
    // keeps cubes wide enough to overlap often.
    const auto pick = [&](const std::string& chars) { return chars[rng() % chars.size()]; };
    std::vector<std::string> ims(p), oms(p);
    for (std::uint32_t k = 0; k < p; ++k) {
        for (std::uint32_t i = 0; i < n; ++i) ims[k] += pick("01---");
        for (std::uint32_t j = 0; j < m; ++j) oms[k] += pick("0011-~");
    }
    // Two cubes share an input combination unless some input is fixed to opposite values: 1- and
    // -0 meet at 10, while 1- and 01 do not meet.
    const auto meet = [&](std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (ims[a][i] != '-' && ims[b][i] != '-' && ims[a][i] != ims[b][i]) return false;
        return true;
    };
    // One pass is enough, because only '0' values change and only '1' values are looked for. The
    // inner loop stops as soon as the value is no longer '0'. For the rows "1- 1" and "-0 0", the
    // second becomes "-0 ~".
    for (std::uint32_t a = 0; a < p; ++a)
        for (std::uint32_t j = 0; j < m; ++j)
            for (std::uint32_t b = 0; b < p && oms[a][j] == '0'; ++b)
                if (oms[b][j] == '1' && meet(a, b)) oms[a][j] = '~';

    std::string text = ".i " + std::to_string(n) + "\n.o " + std::to_string(m) + "\n.type " + type + "\n";
    if (oddlyNamed) {
        text += ".ilb";
        // Names are drawn with repetition, so an input and an output, or two inputs, may share one
        // and need the numbered forms.
        for (std::uint32_t i = 0; i < n; ++i) text += " " + oddNames[rng() % oddNames.size()];
        text += "\n.ob";
        for (std::uint32_t j = 0; j < m; ++j) text += " " + oddNames[rng() % oddNames.size()];
        text += "\n";
    }
    for (std::uint32_t k = 0; k < p; ++k) text += ims[k] + " " + oms[k] + "\n";
    return text + ".e\n";
}

TEST(VHDLGhdl, RandomFunctionsSimulateToTheirOnAndOffSets) {
    KAON_REQUIRE_GHDL();
    const std::vector<std::string> types = {"f", "fd", "fr", "fdr"};
    // Base names that are plain, reserved, dotted, like a term signal, like a possible port, or
    // with a space, the last also with an upper-case extension.
    const std::vector<std::string> files = {"rnd.vhd", "out.vhd", "x.1.vhdl", "t_0.vhd", "a.vhd", "my design.VHD"};
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        // The generator's sequence is fixed by the C++ standard and is used through plain
        // remainders, so a seed gives the same function on every platform.
        std::mt19937 rng(seed);
        // Seeds 1 to 12 give that many inputs; 13 to 16 give 11, 10, 12 and 11. The limit of 12
        // keeps a simulation to 4096 input combinations.
        const std::uint32_t n = seed <= 12 ? seed : 12 - seed % 3;
        const std::uint32_t m = 1 + rng() % 4;
        // From 0 to 15 terms, so a function without any term can occur.
        const std::uint32_t p = rng() % 16;
        // Even seeds get the odd names. As the type also follows the seed, those names go with f
        // and fr, and default names with fd and fdr.
        const std::string pla = randomPLA(rng, n, m, p, types[seed % types.size()], seed % 2 == 0);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + pla);
        PLA function = test::makePLA(pla);
        // The table is taken before the write, so the expected values cannot depend on anything
        // the writer changes in the PLA.
        const auto table = test::truthTable(function);
        const TempDir dir;
        const auto path = dir.path() / files[seed % files.size()];
        WriteVHDL(path.string(), function);
        const auto r = test::ghdlSimulate(path, n, m, table);
        EXPECT_TRUE(r.ok) << r.log << test::readFile(path);
    }
}

}  // namespace
}  // namespace kaon
