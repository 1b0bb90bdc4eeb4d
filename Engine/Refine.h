// Heuristic minimisation by iterative improvement of a cover: the fallback of
// exact minimisation when the primes or the covering table are too large.
//
// The cover is made prime and irredundant, then each pass reduces every cube
// to the smallest cube that still covers what only it covers, expands them
// again (each towards the cubes it can swallow) and removes redundant cubes,
// until the number of terms stops falling. A last pass reduces every cube
// alone, expands the reduced cubes towards each other and keeps any prime
// that covers two of them when that lets the cover shrink; after it helps,
// the loop goes on. Deterministic: the same source and start give the same
// cover (unless the deadline stops it).
#pragma once

#include <cstddef>

#include "Kernel/PLA.h"

namespace kaon {

// The on-set cubes of every output, those of equal inputs merged into one
// term driving all their outputs: a cover to start from.
PLA MergedOnSet(PLA& source);

class Refine {
public:
    // source is read for its on-, off- and dc-sets (generated on demand).
    explicit Refine(PLA& source);

    // A cover of the source (type f, the source's names), starting from
    // start, whose terms' '1' outputs must cover the on-set; never more terms
    // than start. Raises KaonException "Exact: on-set and off-set are not
    // orthogonal" when a term of start meets the off-set of an output it
    // drives.
    PLA Run(const PLA& start);

    // Process CPU seconds after which no further pass starts (the first
    // expansion and irredundant cover are always completed); 0: none.
    double deadline = 0;

    // After Run: the improvement passes made.
    std::size_t passes() const noexcept { return passCount; }

private:
    PLA& source;
    std::size_t passCount = 0;
};

}  // namespace kaon
