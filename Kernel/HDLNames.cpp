/*
 * Turns paths and signal names into text for VHDL and Verilog, keeps such text unique within a
 * set, and readies a PLA for export.
 */
#include "Kernel/HDLNames.h"

#include "Kernel/Exceptions.h"

namespace kaon {

std::string BaseName(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string base = dot == std::string::npos ? path : path.substr(0, dot);
    auto sep = base.rfind('\\');
    if (sep == std::string::npos) sep = base.rfind('/');
    return sep == std::string::npos ? base : base.substr(sep + 1);
}

std::string IdentifierText(const std::string& name, char first) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name) {
        // Where char is signed, a byte such as 0xE9 would be negative; as unsigned it fails the
        // range test and splits into %E9.
        const auto u = static_cast<unsigned char>(c);
        if (u >= static_cast<unsigned char>(first) && u <= 0x7E) {
            text += c;
        } else {
            text += '%';
            text += hex[u >> 4];
            text += hex[u & 0xF];
        }
    }
    return text.empty() ? "_" : text;
}

std::string NameSet::takeSuffixed(const std::string& text, const std::string& keyPrefix) {
    std::string candidate = text;
    // With "a" and "a#2" taken, text "a" yields "a#3"; the prefix enters only the key, not the
    // returned name.
    for (unsigned k = 2; used.contains(keyPrefix + candidate); ++k) candidate = text + "#" + std::to_string(k);
    used.insert(keyPrefix + candidate);
    return candidate;
}

void PrepareForHDL(PLA& pla, const std::string& language, const std::string& writer) {
    if (!pla.type.f) throw RuntimeException("On-set is not specified. Cannot export to " + language + ".");
    pla.DefaultNames();
    pla.BuildIndex();
    // DefaultNames fills only empty lists, so a partly given list keeps its length and throws
    // here.
    if (pla.inputNames.size() != pla.nInputs || pla.outputNames.size() != pla.nOutputs)
        throw RuntimeException(writer + ": Wrong number of signal names");
}

}  // namespace kaon
