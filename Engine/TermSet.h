// The terms a walk already holds, by their rows. The expansion and reduction
// walks that also widen or narrow their own copies use it to skip a copy
// equal to a term they hold: that copy, and everything it would lead to, is
// a repeat of what the first one leads to.
//
// The terms held are those of one PLA, which the walk only appends to: the
// table points at them where a copy of their rows would cost as much again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Kernel/PLA.h"

namespace kaon {

class TermSet {
public:
    // Forgets everything, then holds every term of pla, to which AppendNew
    // appends. Until the next Reset, pla's terms must stay where they are,
    // unchanged.
    void Reset(PLA& pla);
    // Appends a copy of t to the PLA and holds it, unless an equal term (same
    // input and output rows) is held already; true when it did. Every term
    // held has the width of the first one; another width raises
    // "TermSet::AppendNew: incompatible terms".
    bool AppendNew(const Term& t);

private:
    // The slot holding a term equal to t, else the free slot where t goes.
    std::size_t slotOf(const Term& t) const;
    void checkWidth(const Term& t);
    void hold(std::size_t slot, const Term* t);

    PLA* target = nullptr;
    std::uint32_t nInputs = 0, nOutputs = 0;  // the width of the terms held
    std::size_t count = 0;
    // nullptr for free; a power of two long, at most three quarters full: the
    // table is a large part of the expansion's peak, and the probes stay short.
    std::vector<const Term*> slots;
};

}  // namespace kaon
