// The terms a walk already holds, by their rows. The expansion and reduction
// walks that also widen or narrow their own copies use it to skip a copy
// equal to a term they hold: that copy, and everything it would lead to, is
// a repeat of what the first one leads to.
//
// A term is held as its four bit planes (input values and don't cares,
// output values and don't cares), which name its rows one to one.
#pragma once

#include <cstdint>
#include <vector>

#include "Kernel/PLA.h"
#include "Kernel/WordKeyTable.h"

namespace kaon {

class TermSet {
public:
    // Forgets everything, then holds every term of pla.
    void Reset(const PLA& pla);
    // Adds t; false when an equal term (same input and output rows) is held
    // already. Every term held has the width of the first one; another
    // width raises "TermSet::Insert: incompatible terms".
    bool Insert(const Term& t);

private:
    // Copies t's planes into key, its last words cut to the width.
    void makeKey(const Term& t);

    std::uint32_t nInputs = 0, nOutputs = 0;  // the width of the terms held
    std::size_t expected = 0;                 // terms the table is sized for at the first one
    WordKeyTable held;
    std::vector<std::uint32_t> key;           // scratch: the planes of the term looked up
};

}  // namespace kaon
