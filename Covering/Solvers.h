// The covering methods, by number: the one dispatch that both the minimiser
// (Cover::SolveMatrix) and kaon-cover use.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Covering/CovMatrix.h"

namespace kaon {

// The pseudo-random source of the LCMC tie-break: std::rand in the program;
// tests pass their own sequence.
using RandomSource = std::function<int()>;
RandomSource DefaultRandomSource();

// 0 LCMC heuristic, 1 Aura-II, 3 Lagrangean branch and bound, 4 the fast exact method. Any other
// number raises "Cover::Method not implemented yet". Returns the chosen
// columns in the order the solver took them.
std::vector<std::int32_t> SolveCovering(const CovMatrix& matrix, int method,
                                        const RandomSource& random = DefaultRandomSource());

// What a caller may ask of a solve beyond the method.
struct SolveLimits {
    double seconds = 0;     // CPU seconds before the search stops with its best cover; 0: no limit
    bool progress = false;  // report progress on standard error
    // Method 0 on unequal costs takes the cheapest column per newly covered
    // row instead of LCMC's counts, and bounds its cover. The minimiser keeps
    // LCMC, whose choices ignore costs by definition.
    bool costAware = false;
};

// A solve's outcome: the cover and how close to the optimum it is known to be.
struct SolveOutcome {
    std::vector<std::int32_t> columns;  // in the order taken
    std::int64_t cost = 0;              // the columns' total cost
    std::int64_t lowerBound = 0;        // no cover costs less
    bool proven = false;                // the columns are a minimum cover
    bool stopped = false;               // the time limit ended the search
};

SolveOutcome SolveCoveringWithin(const CovMatrix& matrix, int method, const SolveLimits& limits,
                                 const RandomSource& random = DefaultRandomSource());

}  // namespace kaon
