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

// 0 LCMC heuristic, 1 Aura-II, 3 Lagrangean branch and bound. Any other
// number raises "Cover::Method not implemented yet". Returns the chosen
// columns in the order the solver took them.
std::vector<std::int32_t> SolveCovering(const CovMatrix& matrix, int method,
                                        const RandomSource& random = DefaultRandomSource());

}  // namespace kaon
