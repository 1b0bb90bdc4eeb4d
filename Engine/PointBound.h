// A lower bound on the terms of any cover, found without the primes: on-set
// points (a minterm and an output) no two of which one product term can
// cover. A term covering point a of output j and point b of output k contains
// their supercube and drives both outputs, so it exists only when that
// supercube meets neither output's off-set; points pairwise failing that test
// need a term each.
#pragma once

#include <cstdint>

#include "Kernel/PLA.h"

namespace kaon {

// The most off-set cube tests of one bound: about a second of work.
constexpr std::uint64_t DefaultPointBoundWork = std::uint64_t{1} << 29;

// The size of the largest set of such points found by a few greedy runs,
// each taking the least compatible points first; 0 for an empty on-set.
// Stops once workLimit off-set cube tests are spent, with the largest set
// found so far. Deterministic. source is read for its on- and off-sets
// (generated on demand).
std::uint64_t PointBound(PLA& source, std::uint64_t workLimit = DefaultPointBoundWork);

}  // namespace kaon
