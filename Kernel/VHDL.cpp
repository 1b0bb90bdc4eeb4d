// The VHDL writer. The text follows a fixed line layout; only the names need
// care. PLA files name signals freely ("a[3]", "in", "x" next to "X"), while a
// VHDL tool rejects reserved words, characters outside identifiers and two
// declarations that differ only in letter case. So one naming pass decides
// every identifier before anything is written:
// - a name that is a legal basic identifier, no reserved word, and clashes
//   (case-insensitively) with no other name, no n_ signal and no t_ signal is
//   written as it is;
// - any other name becomes an extended identifier \...\ that carries its text
//   (extended identifiers are case-sensitive and never equal a basic one);
//   bytes outside printable ASCII, which no extended identifier may hold, are
//   written as %XX, and a "#k" suffix separates names that would still meet.
// The inverted signal of an input keeps the "n_" prefix in either form. The
// entity name follows the same rules and also gives way to every port and
// signal name, which would hide it.

#include "Kernel/VHDL.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Kernel/Ascii.h"
#include "Kernel/Exceptions.h"
#include "Kernel/HDLNames.h"

namespace kaon {

namespace {

// Words no port, signal or entity may be named: the reserved words of every
// VHDL revision up to 2019, the type the ports use, and the library names
// that every design unit sees (an entity or port of that name is rejected or
// hides the library).
const std::unordered_set<std::string_view>& forbiddenNames() {
    static const std::unordered_set<std::string_view> words = {
        "abs", "access", "after", "alias", "all", "and", "architecture", "array", "assert",
        "assume", "assume_guarantee", "attribute", "begin", "block", "body", "buffer", "bus",
        "case", "component", "configuration", "constant", "context", "cover", "default",
        "disconnect", "downto", "else", "elsif", "end", "entity", "exit", "fairness", "file",
        "for", "force", "function", "generate", "generic", "group", "guarded", "if", "impure",
        "in", "inertial", "inout", "is", "label", "library", "linkage", "literal", "loop", "map",
        "mod", "nand", "new", "next", "nor", "not", "null", "of", "on", "open", "or", "others",
        "out", "package", "parameter", "port", "postponed", "private", "procedure", "process",
        "property", "protected", "pure", "range", "record", "register", "reject", "release",
        "rem", "report", "restrict", "restrict_guarantee", "return", "rol", "ror", "select",
        "sequence", "severity", "shared", "signal", "sla", "sll", "sra", "srl", "strong",
        "subtype", "then", "to", "transport", "type", "unaffected", "units", "until", "use",
        "variable", "view", "vmode", "vprop", "vunit", "wait", "when", "while", "with", "xnor",
        "xor",
        "std_logic", "ieee", "std", "work"};
    return words;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// letter { [ underline ] letter_or_digit }, ASCII letters only.
bool isBasicIdentifier(const std::string& s) {
    if (s.empty() || !isLetter(s.front()) || s.back() == '_') return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '_') {
            if (s[i - 1] == '_') return false;
        } else if (!isLetter(c) && !isDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string lower(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = toLower(c);
    return r;
}

// A name kept as a basic identifier: legal and not forbidden.
bool basicCandidate(const std::string& s) {
    return isBasicIdentifier(s) && !forbiddenNames().contains(lower(s));
}

// Keys under which VHDL tells identifiers apart: basic ones regardless of
// case, extended ones exactly (under "e", see Namer), the two kinds never alike.
std::string basicKey(const std::string& s) {
    std::string key = "b";
    return key += lower(s);
}

// The text an extended identifier carries for a name: an extended identifier
// holds graphic characters only.
std::string extendedText(const std::string& name) { return IdentifierText(name, ' '); }

std::string extendedIdentifier(const std::string& text) {
    std::string id = "\\";
    for (const char c : text) {
        id += c;
        if (c == '\\') id += c;
    }
    return id + "\\";
}

struct VHDLNames {
    std::string entity;
    std::vector<std::string> inputs, inverted, outputs;
};

class Namer {
public:
    explicit Namer(std::size_t terms) {
        for (std::size_t k = 0; k < terms; ++k) used.insert(basicKey("t_" + std::to_string(k)));
    }

    bool isFree(const std::string& basic) const { return !used.contains(basicKey(basic)); }
    void takeBasic(const std::string& s) { used.insert(basicKey(s)); }

    // The first free extended identifier among text, text#2, text#3, ...
    std::string takeExtended(const std::string& text) { return used.takeSuffixed(text, "e"); }

private:
    NameSet used;
};

VHDLNames MakeNames(const PLA& pla, const std::string& base) {
    Namer namer(pla.size());

    std::unordered_map<std::string, unsigned> seen;  // basic candidates by lower-case form
    std::unordered_set<std::string> invertedKeys;    // lower-case n_ forms of the basic inputs
    for (const auto& s : pla.inputNames) {
        if (!basicCandidate(s)) continue;
        ++seen[lower(s)];
        invertedKeys.insert("n_" + lower(s));
    }
    for (const auto& s : pla.outputNames)
        if (basicCandidate(s)) ++seen[lower(s)];
    const auto keep = [&](const std::string& s) {
        return basicCandidate(s) && seen[lower(s)] == 1 && namer.isFree(s) && !invertedKeys.contains(lower(s));
    };

    VHDLNames names;
    names.inputs.resize(pla.inputNames.size());
    names.inverted.resize(pla.inputNames.size());
    names.outputs.resize(pla.outputNames.size());
    std::vector<bool> keptInput(pla.inputNames.size()), keptOutput(pla.outputNames.size());
    for (std::size_t i = 0; i < pla.inputNames.size(); ++i) keptInput[i] = keep(pla.inputNames[i]);
    for (std::size_t j = 0; j < pla.outputNames.size(); ++j) keptOutput[j] = keep(pla.outputNames[j]);

    for (std::size_t i = 0; i < pla.inputNames.size(); ++i) {
        if (!keptInput[i]) continue;
        names.inputs[i] = pla.inputNames[i];
        names.inverted[i] = "n_" + pla.inputNames[i];
        namer.takeBasic(names.inputs[i]);
        namer.takeBasic(names.inverted[i]);
    }
    for (std::size_t j = 0; j < pla.outputNames.size(); ++j) {
        if (!keptOutput[j]) continue;
        names.outputs[j] = pla.outputNames[j];
        namer.takeBasic(names.outputs[j]);
    }

    // Ports first, so that the inverted signals, not the ports, take suffixes.
    std::vector<std::string> inputTexts(pla.inputNames.size());
    for (std::size_t i = 0; i < pla.inputNames.size(); ++i) {
        if (keptInput[i]) continue;
        inputTexts[i] = namer.takeExtended(extendedText(pla.inputNames[i]));
        names.inputs[i] = extendedIdentifier(inputTexts[i]);
    }
    for (std::size_t j = 0; j < pla.outputNames.size(); ++j)
        if (!keptOutput[j]) names.outputs[j] = extendedIdentifier(namer.takeExtended(extendedText(pla.outputNames[j])));
    for (std::size_t i = 0; i < pla.inputNames.size(); ++i)
        if (!keptInput[i]) names.inverted[i] = extendedIdentifier(namer.takeExtended("n_" + inputTexts[i]));

    // The entity name last: a port that shares it would hide it.
    names.entity = basicCandidate(base) && namer.isFree(base) ? base
                                                               : extendedIdentifier(namer.takeExtended(extendedText(base)));
    return names;
}

void writeList(TextOut& out, const std::vector<std::string>& list, std::string_view prefix = {}) {
    for (std::size_t k = 0; k < list.size(); ++k) out << (k ? ", " : "") << prefix << list[k];
}

// The port clause, with the mode of whichever side is empty left out (an
// empty list is no legal interface declaration; no port at all, no clause).
void writePorts(TextOut& out, const VHDLNames& names) {
    if (names.inputs.empty() && names.outputs.empty()) return;
    out << "   port( ";
    if (!names.inputs.empty()) {
        writeList(out, names.inputs);
        out << ": in std_logic";
        if (names.outputs.empty()) {
            out << ");\n";
            return;
        }
        out << ";\n         ";
    }
    writeList(out, names.outputs);
    out << ": out std_logic);\n";
}

void writeBody(TextOut& out, const PLA& pla, const VHDLNames& names) {
    const std::string& e = names.entity;
    out << "library IEEE;\n"
        << "use IEEE.std_logic_1164.all;\n"
        << "\n"
        << "entity " << e << " is\n";
    writePorts(out, names);
    out << "end " << e << ";\n"
        << "\n"
        << "architecture PLA of " << e << " is\n";
    // A signal declaration needs at least one name.
    if (pla.size() > 0) {
        out << "   signal ";
        for (std::size_t k = 0; k < pla.size(); ++k) out << (k ? ", " : "") << "t_" << k;
        out << ": std_logic;\n";
    }
    if (!names.inverted.empty()) {
        out << "   signal ";
        writeList(out, names.inverted);
        out << ": std_logic;\n";
    }
    out << "\n"
        << "begin\n";
    for (std::size_t i = 0; i < names.inputs.size(); ++i)
        out << "   " << names.inverted[i] << " <= not " << names.inputs[i] << ";\n";
    out << "\n";
    for (const Term& t : pla.Terms()) {
        out << "   t_" << t.termIndex << " <= ";
        bool any = false;
        for (std::uint32_t i = 0; i < pla.nInputs; ++i) {
            const char lit = t.lit(i);
            if (lit == '-') continue;
            out << (any ? " and " : "") << (lit == '1' ? names.inputs[i] : names.inverted[i]);
            any = true;
        }
        out << (any ? "" : "'1'") << ";\n";
    }
    out << "\n";
    for (std::uint32_t j = 0; j < pla.nOutputs; ++j) {
        out << "   " << names.outputs[j] << " <= ";
        bool any = false;
        for (const Term& t : pla.Terms()) {
            if (!t.isOM_1(j)) continue;
            out << (any ? " or " : "") << "t_" << t.termIndex;
            any = true;
        }
        out << (any ? "" : "'0'") << ";\n";
    }
    out << "end PLA;\n";
}

}  // namespace

void WriteVHDL(TextOut& out, PLA& pla, const std::string& unitPath) {
    PrepareForHDL(pla, "VHDL", "WriteVHDL");
    writeBody(out, pla, MakeNames(pla, BaseName(unitPath)));
}

void WriteVHDL(const std::string& path, PLA& pla) {
    PrepareForHDL(pla, "VHDL", "WriteVHDL");
    const auto names = MakeNames(pla, BaseName(path));
    WriteTextFile(path, [&](TextOut& out) { writeBody(out, pla, names); });
}

}  // namespace kaon
