// GHDL as the judge of written VHDL: analysis (warnings count as errors) and
// simulation of a testbench.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "Kernel/PLA.h"

#include "Support/TestSupport.h"

namespace kaon::test {

inline bool ghdlAvailable() { return std::system("command -v ghdl >/dev/null 2>&1") == 0; }

#define KAON_REQUIRE_GHDL() \
    if (!::kaon::test::ghdlAvailable()) GTEST_SKIP() << "ghdl is not on PATH (Debian package ghdl): VHDL not checked"

struct GhdlResult {
    bool ok = false;
    std::string log;  // standard output and error of the call
};

// Runs "ghdl <command> --std=<std> -Werror --workdir=<dir> <args>" in dir.
inline GhdlResult ghdl(const std::string& command, const std::string& std, const std::filesystem::path& dir,
                       const std::vector<std::string>& args) {
    const auto log = dir / ".ghdl.log";
    // Appended piece by piece: GCC 12 misreports "literal" + string&& under -O2.
    std::string cmd = "cd ";
    cmd += shellQuote(dir.string());
    cmd += " && ghdl " + command + " --std=" + std + " -Werror --workdir=.";
    for (const auto& a : args) (cmd += ' ') += shellQuote(a);
    (cmd += " >") += shellQuote(log.string());
    cmd += " 2>&1";
    const int raw = std::system(cmd.c_str());
    GhdlResult r;
    r.ok = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    r.log = readFile(log);
    std::filesystem::remove(log);
    return r;
}

// Analyses the files into a fresh work library of their own directory.
inline GhdlResult ghdlAnalyse(const std::vector<std::filesystem::path>& files, const std::string& std) {
    std::vector<std::string> args;
    for (const auto& f : files) args.push_back(f.filename().string());
    return ghdl("-a", std, files.front().parent_path(), args);
}

// Elaborates and runs an analysed top-level entity of dir's work library.
inline GhdlResult ghdlRun(const std::filesystem::path& dir, const std::string& top, const std::string& std) {
    return ghdl("--elab-run", std, dir, {top});
}

// The value of every output at every input combination, found by enumeration
// from the terms and the type: '1' on-set, '0' off-set, '-' neither, '!' both
// (an inconsistent function). Input i is bit i of the combination's number.
inline std::vector<std::string> truthTable(const PLA& pla) {
    std::vector<std::string> table(std::size_t{1} << pla.nInputs, std::string(pla.nOutputs, '-'));
    for (std::size_t v = 0; v < table.size(); ++v) {
        for (std::uint32_t j = 0; j < pla.nOutputs; ++j) {
            bool on = false, dc = false, off = false;
            for (const Term& t : pla.Terms()) {
                bool inside = true;
                for (std::uint32_t i = 0; i < pla.nInputs && inside; ++i) {
                    const char lit = t.lit(i);
                    inside = lit == '-' || (lit == '1') == (((v >> i) & 1) != 0);
                }
                if (!inside) continue;
                on = on || (pla.type.f && t.om(j) == '1');
                dc = dc || (pla.type.d && t.om(j) == '-');
                off = off || (pla.type.r && t.om(j) == '0');
            }
            if (!pla.type.r) off = !on && !dc;
            table[v][j] = on && off ? '!' : on ? '1' : off ? '0' : '-';
        }
    }
    return table;
}

// The identifier X of the line "entity X is".
inline std::string entityOf(const std::string& vhdl) {
    const auto begin = vhdl.find("\nentity ") + 8;
    return vhdl.substr(begin, vhdl.find(" is\n", begin) - begin);
}

// A testbench entity kaon_tb that drives every input combination of entity
// (ports in order: n inputs, then m outputs) and fails at the first output
// that is not '0' or '1' or differs from a '0' or '1' of the table. It reports the count of
// combinations at the end.
inline std::string testbench(const std::string& entity, std::uint32_t n, std::uint32_t m,
                             const std::vector<std::string>& table) {
    const std::string combinations = std::to_string(table.size());
    std::string tb = "library IEEE;\nuse IEEE.std_logic_1164.all;\n\nentity kaon_tb is\nend kaon_tb;\n\n"
                     "architecture sim of kaon_tb is\n"
                     "   signal i: std_logic_vector(0 to " + std::to_string(n - 1) + ");\n"
                     "   signal o: std_logic_vector(0 to " + std::to_string(m - 1) + ");\n"
                     "   type table is array (natural range <>) of std_logic_vector(0 to " + std::to_string(m - 1) + ");\n"
                     "   constant expected: table(0 to " + std::to_string(table.size() - 1) + ") := (\n";
    for (std::size_t v = 0; v < table.size(); ++v) tb += "      " + std::to_string(v) + " => \"" + table[v] + "\",\n";
    tb.resize(tb.size() - 2);
    tb += ");\nbegin\n   uut: entity work." + entity + " port map(";
    for (std::uint32_t k = 0; k < n; ++k) tb += "i(" + std::to_string(k) + "), ";
    for (std::uint32_t j = 0; j < m; ++j) tb += "o(" + std::to_string(j) + (j + 1 < m ? "), " : ")");
    tb += ");\n"
          "   process\n"
          "   begin\n"
          "      for v in 0 to " + std::to_string(table.size() - 1) + " loop\n"
          "         for k in 0 to " + std::to_string(n - 1) + " loop\n"
          "            if (v / 2**k) mod 2 = 1 then i(k) <= '1'; else i(k) <= '0'; end if;\n"
          "         end loop;\n"
          "         wait for 1 ns;\n"
          "         for j in 0 to " + std::to_string(m - 1) + " loop\n"
          "            assert (o(j) = '0' or o(j) = '1') and (expected(v)(j) = '-' or o(j) = expected(v)(j))\n"
          "               report \"output \" & integer'image(j) & \" wrong at input combination \" & integer'image(v)\n"
          "               severity failure;\n"
          "         end loop;\n"
          "      end loop;\n"
          "      report \"checked " + combinations + " input combinations\";\n"
          "      wait;\n"
          "   end process;\n"
          "end sim;\n";
    return tb;
}

// Analyses design (a written VHDL file) with a testbench for table beside it
// and simulates it: ok only when the run ends with the closing report.
inline GhdlResult ghdlSimulate(const std::filesystem::path& design, std::uint32_t n, std::uint32_t m,
                               const std::vector<std::string>& table, const std::string& std = "08") {
    const auto dir = design.parent_path();
    const auto tb = dir / "kaon_tb.vhd";
    {
        std::ofstream(tb, std::ios::binary) << testbench(entityOf(readFile(design)), n, m, table);
    }
    GhdlResult r = ghdlAnalyse({design, tb}, std);
    if (!r.ok) return r;
    r = ghdlRun(dir, "kaon_tb", std);
    r.ok = r.ok && r.log.find("checked " + std::to_string(table.size()) + " input combinations") != std::string::npos;
    return r;
}

}  // namespace kaon::test
