#include "Covering/Solvers.h"

#include <cstdlib>

#include "Covering/Aura.h"
#include "Covering/HeurCover.h"
#include "Covering/LagBaBCover.h"
#include "Kernel/Exceptions.h"

namespace kaon {

RandomSource DefaultRandomSource() {
    return [] { return std::rand(); };
}

std::vector<std::int32_t> SolveCovering(const CovMatrix& matrix, int method, const RandomSource& random) {
    switch (method) {
        case 0:
            return HeurCover(matrix, random).Solve();
        case 1: {
            // The limit is recorded but time checking stays off: the search
            // always runs to its end, so the cover is minimal.
            Aura aura(matrix);
            aura.setTimeLimit(100);
            return aura.Solve();
        }
        case 3: {
            LagBaBCover solver(matrix);
            return solver.Solve();
        }
        default:
            throw RuntimeException("Cover::Method not implemented yet");
    }
}

SolveOutcome SolveCoveringWithin(const CovMatrix& matrix, int method, const SolveLimits& limits,
                                 const RandomSource& random) {
    (void)limits;  // every method runs to its end for now
    SolveOutcome outcome;
    outcome.columns = SolveCovering(matrix, method, random);
    for (const std::int32_t c : outcome.columns) outcome.cost += matrix.costs[static_cast<std::uint32_t>(c)];
    outcome.proven = method == 1 || method == 3;
    outcome.lowerBound = outcome.proven ? outcome.cost : 0;
    return outcome;
}

}  // namespace kaon
