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

}  // namespace kaon
