// The terms a walk already holds, by their rows. The expansion and reduction
// walks that also widen or narrow their own copies use it to skip a copy
// equal to a term they hold: that copy, and everything it would lead to, is
// a repeat of what the first one leads to.
//
// A term is held as its four bit planes (input values and don't cares,
// output values and don't cares), which name its rows one to one, in a flat
// array with an open-addressed table of term numbers over it: a few words a
// term, where a string key costs a heap block and a hash node each.
#pragma once

#include <cstdint>
#include <vector>

#include "Kernel/PLA.h"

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
    std::uint64_t hashOfKey() const noexcept;
    bool heldAt(std::uint32_t term) const noexcept;
    void grow();

    std::uint32_t nInputs = 0, nOutputs = 0;  // the width of the terms held
    std::size_t recordWords = 0;              // words per term in records
    std::uint32_t count = 0;                  // terms held
    std::vector<std::uint32_t> records;       // term k at k * recordWords
    std::vector<std::uint32_t> slots;         // 1 + term number, 0 for free; a power of two long
    std::vector<std::uint32_t> key;           // scratch: the planes of the term looked up
};

}  // namespace kaon
