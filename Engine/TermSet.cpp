/*
 * Keeps an open-addressing hash table of pointers into one PLA, so that only terms with new rows
 * are appended. Reset has to run first, as it binds the PLA and sizes the table. AppendNew then
 * probes once, and the slot found either rejects the term or takes the new copy.
 */
#include "Engine/TermSet.h"

#include <algorithm>
#include <bit>

#include "Kernel/Exceptions.h"

namespace kaon {

void TermSet::Reset(PLA& pla) {
    target = &pla;
    count = 0;
    slots.assign(std::bit_ceil(std::max<std::size_t>(16, pla.size() + pla.size() / 3 + 1)), nullptr);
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
    std::size_t at = static_cast<std::size_t>(t.rowsHash()) & mask;
    while (slots[at] != nullptr && !slots[at]->sameRows(t)) at = (at + 1) & mask;
    return at;
}

void TermSet::hold(std::size_t slot, const Term* t) {
    slots[slot] = t;
    // With 16 slots, the 13th term gives 52 > 48 and doubles the table, so a free slot is left to
    // end a probe.
    if (4 * ++count <= 3 * slots.size()) return;
    std::vector<const Term*> old(2 * slots.size(), nullptr);
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Term* h : old) {
        if (h == nullptr) continue;
        std::size_t at = static_cast<std::size_t>(h->rowsHash()) & mask;
        while (slots[at] != nullptr) at = (at + 1) & mask;
        slots[at] = h;
    }
}

bool TermSet::AppendNew(const Term& t) {
    checkWidth(t);
    const std::size_t at = slotOf(t);
    if (slots[at] != nullptr) return false;
    // Holds the PLA's copy, since t may not outlive the call.
    hold(at, &*target->AppendTerm(t));
    return true;
}

}  // namespace kaon
