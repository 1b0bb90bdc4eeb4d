/*
 * Flattens a term into one key, its four planes end to end with the spare high bits cleared, and
 * lets the table of keys decide whether the term is new.
 */
#include "Engine/TermSet.h"

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// Appends the words of a plane, the unused high bits of the last one cleared.
void appendPlane(std::vector<std::uint32_t>& out, const bitvector& plane) {
    const std::size_t words = plane.wordCount();
    if (words == 0) return;
    out.insert(out.end(), plane.data(), plane.data() + words);
    // The table sees whole words, so stray ones above the width would give equal planes different
    // keys.
    out.back() &= plane.lastWordMask();
}

}  // namespace

void TermSet::Reset(const PLA& pla) {
    expected = pla.size();
    held.Reset(0);
    for (const Term& t : pla.Terms()) Insert(t);
}

void TermSet::makeKey(const Term& t) {
    key.clear();
    appendPlane(key, t.values());
    appendPlane(key, t.dcs());
    appendPlane(key, t.omValues());
    appendPlane(key, t.omDCs());
}

bool TermSet::Insert(const Term& t) {
    if (held.size() == 0) {
        nInputs = t.size();
        nOutputs = t.outputs();
    } else if (t.size() != nInputs || t.outputs() != nOutputs) {
        throw RuntimeException("TermSet::Insert: incompatible terms");
    }
    makeKey(t);
    // Only the first term tells the key length, so the table gets its row width here.
    if (held.size() == 0) held.Reset(key.size(), expected);
    return held.Insert(key.data()).second;
}

}  // namespace kaon
