// What the VHDL and Verilog writers share in naming: the design unit's name
// from the destination path, the text a name carries as an escaped identifier,
// and the set of identifiers already taken.
#pragma once

#include <string>
#include <unordered_set>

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

}  // namespace kaon
