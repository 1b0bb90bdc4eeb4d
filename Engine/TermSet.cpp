#include "Engine/TermSet.h"

#include <algorithm>
#include <bit>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// Appends the words of a plane, the unused high bits of the last one cleared.
void appendPlane(std::vector<std::uint32_t>& out, const bitvector& plane) {
    const std::size_t words = plane.wordCount();
    if (words == 0) return;
    out.insert(out.end(), plane.data(), plane.data() + words);
    out.back() &= plane.lastWordMask();
}

}  // namespace

void TermSet::Reset(const PLA& pla) {
    count = 0;
    records.clear();
    // Room for the pool at most half full, so it is placed without regrowing.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, 2 * pla.size()));
    slots.assign(wanted, 0);
    for (const Term& t : pla.Terms()) Insert(t);
}

void TermSet::makeKey(const Term& t) {
    key.clear();
    appendPlane(key, t.values());
    appendPlane(key, t.dcs());
    appendPlane(key, t.omValues());
    appendPlane(key, t.omDCs());
}

std::uint64_t TermSet::hashOfKey() const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (const std::uint32_t w : key) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    }
    return h;
}

bool TermSet::heldAt(std::uint32_t term) const noexcept {
    return std::equal(key.begin(), key.end(), records.begin() + static_cast<std::ptrdiff_t>(term * recordWords));
}

void TermSet::grow() {
    std::vector<std::uint32_t> old(2 * slots.size(), 0);
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint32_t entry : old) {
        if (entry == 0) continue;
        const std::uint32_t* record = records.data() + std::size_t{entry - 1} * recordWords;
        key.assign(record, record + recordWords);
        std::size_t at = hashOfKey() & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = entry;
    }
}

bool TermSet::Insert(const Term& t) {
    if (count == 0) {
        nInputs = t.size();
        nOutputs = t.outputs();
    } else if (t.size() != nInputs || t.outputs() != nOutputs) {
        throw RuntimeException("TermSet::Insert: incompatible terms");
    }
    if (slots.empty()) slots.assign(16, 0);
    makeKey(t);
    recordWords = key.size();
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hashOfKey() & mask;
    for (; slots[at] != 0; at = (at + 1) & mask)
        if (heldAt(slots[at] - 1)) return false;
    slots[at] = ++count;
    records.insert(records.end(), key.begin(), key.end());
    if (2 * std::size_t{count} > slots.size()) grow();
    return true;
}

}  // namespace kaon
