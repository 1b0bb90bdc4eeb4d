// The Verilog writer. Each term is one wire, the AND of its literals, and each
// output one assign, the OR of its terms' wires: a term shared by outputs is
// written once, and tools read the file far faster than one expression per
// output with the products inline (Icarus Verilog: 0.2 s against 22 s on a
// function of 600 terms and 40 outputs).
//
// Verilog treats an escaped identifier \x as the same name as a simple x, so
// names are told apart by their text alone:
// - each port's text is its name, with bytes outside printable ASCII and
//   blanks as %XX (an escaped identifier ends at the first blank);
// - the first port of a text keeps it, later ones take "#2", "#3", ...;
// - a text that is a simple identifier and no keyword of Verilog-2005 or
//   SystemVerilog (Yosys and Verilator read either) is written as it is, any
//   other as an escaped identifier: a backslash, the text, and the blank that
//   ends it.
// Ports keep their names; the term wires t_0, t_1, ... give way to them by a
// longer prefix (t__0, ...). Module names live apart from port names, so the
// module name needs no suffix. Ports are declared "wire" explicitly so that
// the file also reads under `default_nettype none.

#include "Kernel/Verilog.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// The reserved words of IEEE 1364-2005 and IEEE 1800-2017.
const std::unordered_set<std::string_view>& keywords() {
    static const std::unordered_set<std::string_view> words = {
        "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert",
        "assign", "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break",
        "buf", "bufif0", "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker",
        "class", "clocking", "cmos", "config", "const", "constraint", "context", "continue", "cover",
        "covergroup", "coverpoint", "cross", "deassign", "default", "defparam", "design", "disable",
        "dist", "do", "edge", "else", "end", "endcase", "endchecker", "endclass", "endclocking",
        "endconfig", "endfunction", "endgenerate", "endgroup", "endinterface", "endmodule",
        "endpackage", "endprimitive", "endprogram", "endproperty", "endspecify", "endsequence",
        "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends", "extern",
        "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
        "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins",
        "illegal_bins", "implements", "implies", "import", "incdir", "include", "initial", "inout",
        "input", "inside", "instance", "int", "integer", "interconnect", "interface", "intersect",
        "join", "join_any", "join_none", "large", "let", "liblist", "library", "local", "localparam",
        "logic", "longint", "macromodule", "matches", "medium", "modport", "module", "nand",
        "negedge", "nettype", "new", "nexttime", "nmos", "nor", "noshowcancelled", "not", "notif0",
        "notif1", "null", "or", "output", "package", "packed", "parameter", "pmos", "posedge",
        "primitive", "priority", "program", "property", "protected", "pull0", "pull1", "pulldown",
        "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase",
        "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat",
        "restrict", "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always",
        "s_eventually", "s_nexttime", "s_until", "s_until_with", "scalared", "sequence", "shortint",
        "shortreal", "showcancelled", "signed", "small", "soft", "solve", "specify", "specparam",
        "static", "string", "strong", "strong0", "strong1", "struct", "super", "supply0", "supply1",
        "sync_accept_on", "sync_reject_on", "table", "tagged", "task", "this", "throughout", "time",
        "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0", "tri1", "triand",
        "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
        "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait",
        "wait_order", "wand", "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within",
        "wor", "xnor", "xor"};
    return words;
}

// [a-zA-Z_][a-zA-Z0-9_$]*
bool isSimpleIdentifier(const std::string& s) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (s.empty() || !letter(s.front())) return false;
    for (const char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '$') return false;
    return true;
}

// The identifier that writes text, which holds printable characters only.
std::string identifier(const std::string& text) {
    if (isSimpleIdentifier(text) && !keywords().contains(text)) return text;
    return "\\" + text + " ";
}

struct VerilogNames {
    std::string module, termPrefix;
    std::vector<std::string> inputs, outputs;
};

VerilogNames MakeNames(const PLA& pla, const std::string& base) {
    NameSet taken;
    const auto port = [&](const std::string& name) { return identifier(taken.takeSuffixed(IdentifierText(name, '!'))); };
    VerilogNames names;
    for (const auto& s : pla.inputNames) names.inputs.push_back(port(s));
    for (const auto& s : pla.outputNames) names.outputs.push_back(port(s));
    const auto clashes = [&](const std::string& prefix) {
        for (std::size_t k = 0; k < pla.size(); ++k)
            if (taken.contains(prefix + std::to_string(k))) return true;
        return false;
    };
    names.termPrefix = "t_";
    while (clashes(names.termPrefix)) names.termPrefix += '_';
    names.module = identifier(IdentifierText(base, '!'));
    return names;
}

void writeList(TextOut& out, const std::vector<std::string>& list) {
    for (std::size_t k = 0; k < list.size(); ++k) out << (k ? ", " : "") << list[k];
}

// ANSI port declarations, inputs then outputs; no list at all without ports.
void writeHeader(TextOut& out, const VerilogNames& names) {
    out << "module " << names.module;
    if (names.inputs.empty() && names.outputs.empty()) {
        out << ";\n";
        return;
    }
    out << "(\n";
    if (!names.inputs.empty()) {
        out << "   input wire ";
        writeList(out, names.inputs);
        out << (names.outputs.empty() ? "\n" : ",\n");
    }
    if (!names.outputs.empty()) {
        out << "   output wire ";
        writeList(out, names.outputs);
        out << "\n";
    }
    out << ");\n";
}

// The AND of a term's literals; 1'b1 for a term without any.
void writeProduct(TextOut& out, const PLA& pla, const Term& t, const VerilogNames& names) {
    bool any = false;
    for (std::uint32_t i = 0; i < pla.nInputs; ++i) {
        const char lit = t.lit(i);
        if (lit == '-') continue;
        out << (any ? " & " : "") << (lit == '1' ? "" : "~") << names.inputs[i];
        any = true;
    }
    if (!any) out << "1'b1";
}

void writeBody(TextOut& out, const PLA& pla, const VerilogNames& names) {
    writeHeader(out, names);
    for (const Term& t : pla.Terms()) {
        out << "   wire " << names.termPrefix << t.termIndex << " = ";
        writeProduct(out, pla, t, names);
        out << ";\n";
    }
    if (pla.size() > 0) out << "\n";
    for (std::uint32_t j = 0; j < pla.nOutputs; ++j) {
        out << "   assign " << names.outputs[j] << " = ";
        bool any = false;
        for (const Term& t : pla.Terms()) {
            if (!t.isOM_1(j)) continue;
            out << (any ? " | " : "") << names.termPrefix << t.termIndex;
            any = true;
        }
        out << (any ? "" : "1'b0") << ";\n";
    }
    out << "endmodule\n";
}

}  // namespace

void WriteVerilog(TextOut& out, PLA& pla, const std::string& unitPath) {
    PrepareForHDL(pla, "Verilog", "WriteVerilog");
    writeBody(out, pla, MakeNames(pla, BaseName(unitPath)));
}

void WriteVerilog(const std::string& path, PLA& pla) {
    PrepareForHDL(pla, "Verilog", "WriteVerilog");
    const auto names = MakeNames(pla, BaseName(path));
    WriteTextFile(path, [&](TextOut& out) { writeBody(out, pla, names); });
}

}  // namespace kaon
