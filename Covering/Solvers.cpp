#include "Covering/Solvers.h"

#include <cstdlib>

#include "Covering/HeurCover.h"
#include "Kernel/Exceptions.h"

namespace kaon {

RandomSource DefaultRandomSource() {
    return [] { return std::rand(); };
}

std::vector<std::int32_t> SolveCovering(const CovMatrix& matrix, int method, const RandomSource& random) {
    switch (method) {
        case 0:
            return HeurCover(matrix, random).Solve();
        default:
            throw RuntimeException("Cover::Method not implemented yet");
    }
}

}  // namespace kaon
