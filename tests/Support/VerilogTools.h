// Icarus Verilog and Yosys as the judges of written Verilog: analysis (warnings
// count as errors) and simulation of a testbench against a function's truth.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon::test {

inline bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define KAON_REQUIRE_IVERILOG() \
    if (!::kaon::test::onPath("iverilog")) GTEST_SKIP() << "iverilog is not on PATH (Debian package iverilog): Verilog not checked"
#define KAON_REQUIRE_YOSYS() \
    if (!::kaon::test::onPath("yosys")) GTEST_SKIP() << "yosys is not on PATH (Debian package yosys): Verilog not checked"

struct ToolResult {
    bool ok = false;
    std::string log;  // standard output and error of the call
};

inline ToolResult toolRun(const std::string& command, const std::filesystem::path& dir) {
    const CommandResult r = runShell(command, dir);
    return {r.status == 0, r.out + r.err};
}

// Icarus Verilog compiles the files of one directory in the given generation
// ("2005", "2012"), every warning on; ok only with an empty log.
inline ToolResult iverilogAnalyse(const std::vector<std::filesystem::path>& files, const std::string& generation) {
    std::string cmd = "iverilog -g" + generation + " -Wall -o /dev/null";
    for (const auto& f : files) (cmd += ' ') += shellQuote(f.filename().string());
    ToolResult r = toolRun(cmd, files.front().parent_path());
    r.ok = r.ok && r.log.empty();
    return r;
}

// Yosys reads the files (as Verilog-2005, or as SystemVerilog with sv), checks
// the hierarchy and reports no problem; ok only with an empty log. The file
// names must hold no double quote.
inline ToolResult yosysAnalyse(const std::vector<std::filesystem::path>& files, bool sv) {
    std::string script;
    for (const auto& f : files) script += std::string("read_verilog ") + (sv ? "-sv " : "") + '"' + f.filename().string() + "\"; ";
    script += "hierarchy -check; proc; check -assert";
    ToolResult r = toolRun("yosys -q -p " + shellQuote(script), files.front().parent_path());
    r.ok = r.ok && r.log.empty();
    return r;
}

// The identifier X of the line "module X(" or "module X;".
inline std::string moduleOf(const std::string& verilog) {
    const auto begin = verilog.find("module ") + 7;
    return verilog.substr(begin, verilog.find_first_of("(;\n", begin) - begin);
}

// Compiles design (a written Verilog file of n inputs and m outputs, n, m > 0)
// with a testbench that drives every input combination v (input i is bit i of
// v) and fails at the first output that is not 0 or 1, is 0 on its on-set or 1
// on its off-set; ok only when the run ends with its closing line.
inline ToolResult iverilogSimulate(const std::filesystem::path& design, std::uint32_t n, std::uint32_t m,
                                   const std::vector<OutputTruth>& truth) {
    const auto dir = design.parent_path();
    const std::size_t combinations = std::size_t{1} << n;
    {
        std::ofstream expected(dir / "expected.mem", std::ios::binary);
        for (std::size_t v = 0; v < combinations; ++v) {
            for (std::uint32_t j = 0; j < m; ++j) expected << (truth[j].on[v] ? '1' : truth[j].off[v] ? '0' : 'x');
            expected << '\n';
        }
    }
    const std::string c = std::to_string(combinations);
    std::string tb = "module kaon_tb;\n"
                     "   reg [" + std::to_string(n - 1) + ":0] i;\n"
                     "   wire [0:" + std::to_string(m - 1) + "] o;\n"
                     "   reg [0:" + std::to_string(m - 1) + "] expected [0:" + std::to_string(combinations - 1) + "];\n"
                     "   integer v, j;\n"
                     "   " + moduleOf(readFile(design)) + " uut(";
    for (std::uint32_t k = 0; k < n; ++k) tb += "i[" + std::to_string(k) + "], ";
    for (std::uint32_t j = 0; j < m; ++j) tb += "o[" + std::to_string(j) + (j + 1 < m ? "], " : "]");
    tb += ");\n"
          "   initial begin\n"
          "      $readmemb(\"expected.mem\", expected);\n"
          "      for (v = 0; v < " + c + "; v = v + 1) begin\n"
          "         i = v;\n"
          "         #1;\n"
          "         for (j = 0; j < " + std::to_string(m) + "; j = j + 1)\n"
          "            if ((o[j] !== 1'b0 && o[j] !== 1'b1) || (expected[v][j] !== 1'bx && o[j] !== expected[v][j])) begin\n"
          "               $display(\"output %0d wrong at input combination %0d\", j, v);\n"
          "               $finish;\n"
          "            end\n"
          "      end\n"
          "      $display(\"checked %0d input combinations\", v);\n"
          "      $finish;\n"
          "   end\n"
          "endmodule\n";
    std::ofstream(dir / "kaon_tb.v", std::ios::binary) << tb;
    ToolResult r = toolRun("iverilog -g2005 -o kaon_tb.vvp kaon_tb.v " + shellQuote(design.filename().string()) +
                               " && vvp -n kaon_tb.vvp",
                           dir);
    r.ok = r.ok && r.log.find("checked " + c + " input combinations") != std::string::npos;
    return r;
}

}  // namespace kaon::test
