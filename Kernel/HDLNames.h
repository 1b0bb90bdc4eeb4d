// What the VHDL and Verilog writers share: the design unit's name from the
// destination path, the text a name carries as an escaped identifier, the
// set of identifiers already taken, and the checks before writing.
#pragma once

#include <string>
#include <unordered_set>

#include "Kernel/PLA.h"

namespace kaon {

// The design unit's name of a path: the extension cut at the last '.', then
// the part after the last backslash (or, without one, after the last '/').
std::string BaseName(const std::string& path);

// The text of name as an escaped identifier holds it: bytes from first to '~'
// as they are, others as %XX (the file stays ASCII, and neither language takes
// control characters in a name); "_" for an empty name.
std::string IdentifierText(const std::string& name, char first);

// Identifiers in use, under keys that tell when two of them are the same.
class NameSet {
public:
    bool contains(const std::string& key) const { return used.contains(key); }
    void insert(const std::string& key) { used.insert(key); }

    // The first of text, text#2, text#3, ... whose key (keyPrefix and the
    // candidate) is free, which it then takes.
    std::string takeSuffixed(const std::string& text, const std::string& keyPrefix = {});

private:
    std::unordered_set<std::string> used;
};

// Gives pla default names and builds its index. Raises "On-set is not
// specified. Cannot export to " language "." for a PLA without an on-set and
// writer ": Wrong number of signal names" for name lists of the wrong length.
void PrepareForHDL(PLA& pla, const std::string& language, const std::string& writer);

}  // namespace kaon
