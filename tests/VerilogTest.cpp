/*
 * Checks the Verilog text that WriteVerilog produces from a PLA, first as exact strings and then
 * by running real tools on it. Two tables drive most of the work: textCases holds whole expected
 * files, and namesCases holds expected module and port lines for unusual names. The writer tests
 * compare against these tables or provoke errors, while the tool tests write the same cases again
 * and pass them to Icarus Verilog and Yosys. The last test simulates random functions against a
 * truth table computed from the PLA. WriteVerilog modifies the PLA it is given, so the
 * table-driven tests build a new one for each case and write into a new TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/Verilog.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"
#include "Support/VerilogTools.h"

namespace kaon {
namespace {

using test::TempDir;

// Splits at '\n' and drops the newline itself. Text after the last newline is not returned, so
// "a\nb\nc" gives {"a", "b"}, and an empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t begin = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        result.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return result;
}

// The function of the example: inputs a, b, output f, terms 1- and 01.
PLA example() { return test::makePLA(".i 2\n.o 1\n.ilb a b\n.ob f\n1- 1\n01 1\n.e\n"); }

// Begins after the module header line, so that two cases with different module names can share the
// ports and the body.
const std::string examplePorts = "   input wire a, b,\n   output wire f\n);\n";
const std::string exampleBody =
    "   wire t_0 = a;\n"
    "   wire t_1 = ~a & b;\n"
    "\n"
    "   assign f = t_0 | t_1;\n"
    "endmodule\n";

// Functions written whole: the file name (relative to a fresh directory) and the exact text.
struct TextCase {
    const char* what;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. Calling it per test gives each test its own PLA, untouched by an earlier
    // WriteVerilog.
    PLA (*function)();
    const char* file;
    // Compared byte for byte, so spacing, blank lines and the final newline count too.
    std::string text;
};

// The cases fix how terms map to wires. A wire is declared for each term, even one that no output
// uses: "0-0 0-0" still yields t_2. An output ORs the wires of the terms that have '1' in its
// column, and is 1'b0 if there are none. Where ports are called t_0 and t__1, both the prefixes t_
// and t__ are given up for all terms, and the wires become t___0 and t___1. The static local is
// built on the first call, after the strings at namespace scope that it uses.
const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {"the example", example, "adder.v", "module adder(\n" + examplePorts + exampleBody},
        // "design" is a keyword of Verilog-2005 configurations.
        {"the example named after a keyword", example, "design.V", "module \\design (\n" + examplePorts + exampleBody},
        {"no names, so default names", [] { return test::makePLA(".i 2\n.o 1\n1- 1\n0- 0\n"); }, "d.v",
         "module d(\n"
         "   input wire x0, x1,\n"
         "   output wire y0\n"
         ");\n"
         "   wire t_0 = x0;\n"
         "   wire t_1 = ~x0;\n"
         "\n"
         "   assign y0 = t_0;\n"
         "endmodule\n"},
        {"a universal term, a term without '1', an output without '1'",
         [] { return test::makePLA(".i 3\n.o 3\n.type fdr\n.ilb a b c\n.ob f g h\n--- 100\n101 -1-\n0-0 0-0\n"); },
         "e.v",
         "module e(\n"
         "   input wire a, b, c,\n"
         "   output wire f, g, h\n"
         ");\n"
         "   wire t_0 = 1'b1;\n"
         "   wire t_1 = a & ~b & c;\n"
         "   wire t_2 = ~a & ~c;\n"
         "\n"
         "   assign f = t_0;\n"
         "   assign g = t_1;\n"
         "   assign h = 1'b0;\n"
         "endmodule\n"},
        {"a term shared by two outputs", [] { return test::makePLA(".i 2\n.o 2\n.ilb p q\n.ob f g\n11 11\n0- 01\n"); },
         "s.v",
         "module s(\n"
         "   input wire p, q,\n"
         "   output wire f, g\n"
         ");\n"
         "   wire t_0 = p & q;\n"
         "   wire t_1 = ~p;\n"
         "\n"
         "   assign f = t_0;\n"
         "   assign g = t_0 | t_1;\n"
         "endmodule\n"},
        {"ports named like term wires, which give way",
         [] { return test::makePLA(".i 2\n.o 2\n.ilb t_0 a\n.ob t__1 f\n1- 10\n-0 01\n"); }, "w.v",
         "module w(\n"
         "   input wire t_0, a,\n"
         "   output wire t__1, f\n"
         ");\n"
         "   wire t___0 = t_0;\n"
         "   wire t___1 = ~a;\n"
         "\n"
         "   assign t__1 = t___0;\n"
         "   assign f = t___1;\n"
         "endmodule\n"},
        {"no terms", [] { return test::makePLA(".i 2\n.o 1\n.type f\n"); }, "none.v",
         "module none(\n"
         "   input wire x0, x1,\n"
         "   output wire y0\n"
         ");\n"
         "   assign y0 = 1'b0;\n"
         "endmodule\n"},
        {"no outputs", [] { return PLA(2, 0, PLAType{true, false, false}); }, "noout.v",
         "module noout(\n"
         "   input wire x0, x1\n"
         ");\n"
         "endmodule\n"},
        {"no inputs", [] { return PLA(0, 2, PLAType{true, false, false}); }, "noin.v",
         "module noin(\n"
         "   output wire y0, y1\n"
         ");\n"
         "   assign y0 = 1'b0;\n"
         "   assign y1 = 1'b0;\n"
         "endmodule\n"},
        {"no signal at all", [] { return PLA(0, 0, PLAType{true, false, false}); }, "empty.v",
         "module empty;\n"
         "endmodule\n"},
    };
    return cases;
}

TEST(VerilogWriter, WritesTheExactText) {
    for (const auto& c : textCases()) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        // The old content puts a file in place first: a writer that appended, or that overwrote
        // without truncating, would leave some of this text behind and fail the comparison.
        const auto path = dir.write(c.file, "an older and longer file that must be replaced\n\n\n\n\n\n\n\n\n\n\n\n\n");
        PLA pla = c.function();
        WriteVerilog(path.string(), pla);
        EXPECT_EQ(test::readFile(path), c.text);
    }
}

// WriteVerilog works on the caller's PLA: missing names are filled in and the term index is built
// there, and both remain after the call. Indices count from zero, so the second term, 01, has
// index 1.
TEST(VerilogWriter, GivesDefaultNamesAndAnIndexThatStay) {
    const TempDir dir;
    PLA pla = test::makePLA(".i 2\n.o 1\n1- 1\n01 1\n");
    WriteVerilog((dir.path() / "x.v").string(), pla);
    EXPECT_EQ(pla.inputNames, (std::vector<std::string>{"x0", "x1"}));
    EXPECT_EQ(pla.outputNames, (std::vector<std::string>{"y0"}));
    ASSERT_TRUE(pla.IndexValid());
    EXPECT_EQ(pla.At(1).termIndex, 1);
}

TEST(VerilogWriter, TypeWithoutOnSetIsRefusedBeforeAnyFile) {
    // These are types without 'f'. The names must still be empty after the refusal, which shows
    // that the type is checked before default names are filled in as well as before the file is
    // created.
    for (const char* type : {"r", "d", "dr"}) {
        const TempDir dir;
        const auto path = dir.path() / "r.v";
        PLA pla = test::makePLA(std::string(".i 2\n.o 1\n.type ") + type + "\n1- 0\n");
        EXPECT_EQ(test::errorOf([&] { WriteVerilog(path.string(), pla); }),
                  "Runtime Exception: On-set is not specified. Cannot export to Verilog.")
            << type;
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(pla.inputNames.empty());
    }
}

TEST(VerilogWriter, UncreatableOrUnfinishedFileIsAnIOError) {
    const TempDir dir;
    const std::string missing = (dir.path() / "missing" / "x.v").string();
    PLA pla = example();
    // With the input names gone, the failing call shows the order of steps: default names are
    // already set when creating the file fails, so they stay in the PLA despite the exception.
    pla.inputNames.clear();
    EXPECT_EQ(test::errorOf([&] { WriteVerilog(missing, pla); }), "I/O Exception: Cannot create a file: " + missing);
    EXPECT_EQ(pla.inputNames, (std::vector<std::string>{"x0", "x1"}));
    // An existing directory cannot be opened as a file for writing, so it gives the same message
    // as a missing parent directory.
    const std::string directory = dir.path().string();
    EXPECT_EQ(test::errorOf([&] { WriteVerilog(directory, pla); }), "I/O Exception: Cannot create a file: " + directory);
    // A file cut short must not pass for written.
    if (std::filesystem::exists("/dev/full")) {
        // On Linux this device opens normally but fails each write with "no space left". The error
        // can therefore only be noticed when data is written or flushed, not at opening. Systems
        // without the device skip the check.
        EXPECT_EQ(test::errorOf([&] { WriteVerilog("/dev/full", pla); }),
                  "I/O Exception: Cannot create a file: /dev/full");
    }
}

TEST(VerilogWriter, NameListsOfTheWrongLengthAreRefused) {
    const TempDir dir;
    const auto path = dir.path() / "x.v";
    PLA pla = example();
    // Now two names, f and g, stand for a single output. The list is neither cut nor padded, and
    // the check comes before the file is created.
    pla.outputNames.push_back("g");
    EXPECT_EQ(test::errorOf([&] { WriteVerilog(path.string(), pla); }),
              "Runtime Exception: WriteVerilog: Wrong number of signal names");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Names as PLA files give them, and the identifiers written for them: lines 1
// (module) to 3 (ports) of the file.
struct NamesCase {
    std::vector<std::string> ilb, ob;
    std::string file;
    // Expected text exactly as it appears in the file, with names joined by ", ". An escaped
    // identifier starts with a backslash and ends only at white space, so its trailing blank is
    // part of the expectation.
    std::string module, inputs, outputs;
};

// Repeated names get #2, #3 and so on, inputs before outputs. With inputs a, a, a#2 and output a,
// the second a becomes a#2, the real a#2 is then taken and becomes a#2#2, and the output finds a
// and a#2 in use and becomes a#3. The comparison is made on the written form: the name %C3%A9
// clashes with the encoded two-byte name before it. For the module name, directories are removed
// at a backslash too, and only the last extension is dropped, so work\adder.rev.v gives adder.rev.
const std::vector<NamesCase>& namesCases() {
    static const std::vector<NamesCase> cases = {
        // Simple identifiers that are no keyword stay as they are; letter case counts.
        {{"a", "B_2", "_n", "x$1", "Wire", "LOGIC"}, {"t_0", "A"}, "adder.v", "adder", "a, B_2, _n, x$1, Wire, LOGIC",
         "t_0, A"},
        // Keywords of Verilog-2005 and of SystemVerilog only.
        {{"wire", "input", "module", "assign"}, {"logic", "bit", "always_comb"}, "k.v", "k",
         "\\wire , \\input , \\module , \\assign ", "\\logic , \\bit , \\always_comb "},
        // Other names become escaped identifiers, their text as it is.
        {{"a[3]", "x.1", "3q", "$a", "a\\b", "a-b"}, {"f(0)"}, "a.v", "a",
         "\\a[3] , \\x.1 , \\3q , \\$a , \\a\\b , \\a-b ", "\\f(0) "},
        // Blanks and bytes outside printable ASCII are written %XX; an empty name is "_".
        {{"my sig", "\xC3\xA9", "%C3%A9", ""}, {"q\x7F", "_"}, "b.v", "b",
         "\\my%20sig , \\%C3%A9 , \\%C3%A9#2 , _", "\\q%7F , \\_#2 "},
        // The first of equal names keeps it (an escaped \a is the same name as a).
        {{"a", "a", "a#2"}, {"a"}, "x.v", "x", "a, \\a#2 , \\a#2#2 ", "\\a#3 "},
        // Module names live apart from port names.
        {{"a"}, {"f"}, "a.v", "a", "a", "f"},
        {{"a[3]"}, {"f"}, "a[3].v", "\\a[3] ", "\\a[3] ", "f"},
        {{"a"}, {"f"}, "work\\adder.rev.v", "\\adder.rev ", "a", "f"},
        {{"a"}, {"f"}, "wire.v", "\\wire ", "a", "f"},
        {{"a"}, {"f"}, "9sym.v", "\\9sym ", "a", "f"},
        {{"a"}, {"f"}, "my design.v", "\\my%20design ", "a", "f"},
        {{"a"}, {"f"}, ".v", "_", "a", "f"},
    };
    return cases;
}

// The function of a names case: each output is the AND of input k and the
// complement of input k + 1.
PLA namesFunction(const NamesCase& c) {
    const auto n = static_cast<std::uint32_t>(c.ilb.size());
    const auto m = static_cast<std::uint32_t>(c.ob.size());
    PLA p(n, m, PLAType{true, false, false});
    p.inputNames = c.ilb;
    p.outputNames = c.ob;
    for (std::uint32_t k = 0; k < m; ++k) {
        std::string im(n, '-');
        im[k % n] = '1';
        // With a single input, (k + 1) % 1 is 0 again, and this line would overwrite the '1' just
        // set.
        if (n > 1) im[(k + 1) % n] = '0';
        std::string om(m, '0');
        om[k] = '1';
        Term t;
        t.setCube(im);
        t.setOM(om);
        p.AppendTerm(t);
    }
    return p;
}

TEST(VerilogNames, LegalNamesStayOthersBecomeEscapedIdentifiers) {
    for (const auto& c : namesCases()) {
        SCOPED_TRACE(c.file + ": " + c.inputs);
        const TempDir dir;
        PLA pla = namesFunction(c);
        WriteVerilog((dir.path() / c.file).string(), pla);
        const auto l = lines(test::readFile(dir.path() / c.file));
        // Stops the test on a short file, since the lines below index l without a bounds check.
        ASSERT_GE(l.size(), 4u);
        // No blank is added before the parenthesis: an escaped module name brings its own, without
        // which "(" would become part of the name.
        EXPECT_EQ(l[0], "module " + c.module + "(");
        EXPECT_EQ(l[1], "   input wire " + c.inputs + ",");
        EXPECT_EQ(l[2], "   output wire " + c.outputs);
        // The container keeps its names.
        EXPECT_EQ(pla.inputNames, c.ilb);
        EXPECT_EQ(pla.outputNames, c.ob);
    }
}

// Icarus Verilog (Verilog-2005 and SystemVerilog) and Yosys (either reader)
// take the file with no warning.
void analyse(const std::filesystem::path& path) {
    const std::string text = test::readFile(path);
    for (const char* generation : {"2005", "2012"}) {
        const auto r = test::iverilogAnalyse({path}, generation);
        EXPECT_TRUE(r.ok) << path.filename() << " -g" << generation << "\n" << r.log << text;
    }
    for (const bool sv : {false, true}) {
        const auto r = test::yosysAnalyse({path}, sv);
        EXPECT_TRUE(r.ok) << path.filename() << (sv ? " -sv" : "") << "\n" << r.log << text;
    }
}

TEST(VerilogTools, EveryWrittenFileAnalyses) {
    KAON_REQUIRE_IVERILOG();
    KAON_REQUIRE_YOSYS();
    for (const auto& c : textCases()) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        PLA pla = c.function();
        // The file name matters here as well, because the module name is derived from it.
        WriteVerilog((dir.path() / c.file).string(), pla);
        analyse(dir.path() / c.file);
    }
    for (const auto& c : namesCases()) {
        SCOPED_TRACE(c.file + ": " + c.inputs);
        const TempDir dir;
        PLA pla = namesFunction(c);
        // A path with a backslash names a file of that name here.
        WriteVerilog((dir.path() / c.file).string(), pla);
        analyse(dir.path() / c.file);
    }
}

// Odd names for the simulated functions.
const std::vector<std::string> oddNames = {"a[3]", "x.1", "3q", "wire", "logic", "A", "a",
                                           "t_0", "a\\b", "\xC3\xA9", "ok", "x0"};

TEST(VerilogTools, RandomFunctionsSimulateToTheirOnAndOffSets) {
    KAON_REQUIRE_IVERILOG();
    const std::vector<std::string> types = {"f", "fd", "fr", "fdr"};
    const std::vector<std::string> files = {"rnd.v", "wire.v", "x.1.v", "t_0.V", "a.v", "my design.v"};
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 rng(seed);
        // Seeds 1 to 12 give that many inputs; seeds 13 to 16 give 11, 10, 12 and 11. This keeps
        // the truth table at 4096 input combinations or fewer.
        const std::uint32_t n = seed <= 12 ? seed : 12 - seed % 3;
        const std::uint32_t m = 1 + rng() % 4;
        // May be 0, as may the remainder for any seed, so the draw ranges from 0 to 15. The draws
        // stand in separate statements, which fixes their order and makes a seed reproducible.
        const std::uint32_t p = rng() % 16;
        std::string text = test::randomPLAText(n, m, p, types[seed % types.size()], seed);
        if (seed % 2 == 0) {
            std::string names = ".ilb";
            // Names are drawn with repetition, so equal names within and across the two lists can
            // occur and the simulation also covers their renaming. None of them contains a blank,
            // which would split it in the .ilb or .ob line.
            for (std::uint32_t i = 0; i < n; ++i) names += " " + oddNames[rng() % oddNames.size()];
            names += "\n.ob";
            for (std::uint32_t j = 0; j < m; ++j) names += " " + oddNames[rng() % oddNames.size()];
            // Puts both lines ahead of the .type line. The text must contain one: if find failed,
            // insert would throw std::out_of_range.
            text.insert(text.find(".type"), names + "\n");
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
        PLA function = test::makePLA(text);
        // Taken before WriteVerilog touches the PLA, so the expected values do not depend on
        // anything the writer changes in it.
        const auto truth = test::truthOf(function);
        const TempDir dir;
        const auto path = dir.path() / files[seed % files.size()];
        WriteVerilog(path.string(), function);
        const auto r = test::iverilogSimulate(path, n, m, truth);
        EXPECT_TRUE(r.ok) << r.log << test::readFile(path);
    }
}

}  // namespace
}  // namespace kaon
