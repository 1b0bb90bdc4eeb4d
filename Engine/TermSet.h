// The terms a walk already holds, by their rows. The expansion and reduction
// walks that also widen or narrow their own copies use it to skip a copy
// equal to a term they hold: that copy, and everything it would lead to, is
// a repeat of what the first one leads to.
#pragma once

#include <string>
#include <unordered_set>

#include "Kernel/PLA.h"

namespace kaon {

class TermSet {
public:
    // Forgets everything, then holds every term of pla.
    void Reset(const PLA& pla);
    // Adds t; false when an equal term (same input and output rows) is held already.
    bool Insert(const Term& t);

private:
    std::unordered_set<std::string> rows;
    std::string key;  // scratch: a look-up allocates only when the term is new
};

}  // namespace kaon
