#include "Engine/TermSet.h"

#include <algorithm>
#include <bit>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// Mixes the words of a plane into h, the unused high bits of the last one cleared.
std::uint64_t mixPlane(std::uint64_t h, const bitvector& plane) {
    const std::size_t words = plane.wordCount();
    if (words == 0) return h;
    const std::uint32_t* w = plane.data();
    for (std::size_t j = 0; j + 1 < words; ++j) {
        h = (h ^ w[j]) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    }
    h = (h ^ (w[words - 1] & plane.lastWordMask())) * 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 31);
}

std::uint64_t hashOf(const Term& t) {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    h = mixPlane(h, t.values());
    h = mixPlane(h, t.dcs());
    h = mixPlane(h, t.omValues());
    return mixPlane(h, t.omDCs());
}

bool sameRows(const Term& a, const Term& b) {
    return a.values() == b.values() && a.dcs() == b.dcs() && a.omValues() == b.omValues() && a.omDCs() == b.omDCs();
}

}  // namespace

void TermSet::Reset(PLA& pla) {
    target = &pla;
    count = 0;
    // At most half full, so that a probe ends soon.
    slots.assign(std::bit_ceil(std::max<std::size_t>(16, 2 * pla.size())), nullptr);
    for (const Term& t : pla.Terms()) {
        checkWidth(t);
        const std::size_t at = slotOf(t);
        if (slots[at] == nullptr) hold(at, &t);
    }
}

void TermSet::checkWidth(const Term& t) {
    if (count == 0) {
        nInputs = t.size();
        nOutputs = t.outputs();
    } else if (t.size() != nInputs || t.outputs() != nOutputs) {
        throw RuntimeException("TermSet::AppendNew: incompatible terms");
    }
}

std::size_t TermSet::slotOf(const Term& t) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hashOf(t)) & mask;
    while (slots[at] != nullptr && !sameRows(*slots[at], t)) at = (at + 1) & mask;
    return at;
}

void TermSet::hold(std::size_t slot, const Term* t) {
    slots[slot] = t;
    if (2 * ++count <= slots.size()) return;
    std::vector<const Term*> old(2 * slots.size(), nullptr);
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Term* h : old) {
        if (h == nullptr) continue;
        std::size_t at = static_cast<std::size_t>(hashOf(*h)) & mask;
        while (slots[at] != nullptr) at = (at + 1) & mask;
        slots[at] = h;
    }
}

bool TermSet::AppendNew(const Term& t) {
    checkWidth(t);
    const std::size_t at = slotOf(t);
    if (slots[at] != nullptr) return false;
    hold(at, &*target->AppendTerm(t));
    return true;
}

}  // namespace kaon
