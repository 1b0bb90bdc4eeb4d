#include "Covering/Solvers.h"

#include <cstdlib>

#include "Kernel/Exceptions.h"

namespace kaon {

RandomSource DefaultRandomSource() {
    return [] { return std::rand(); };
}

std::vector<std::int32_t> SolveCovering(const CovMatrix& matrix, int method, const RandomSource& random) {
    (void)matrix;
    (void)random;
    switch (method) {
        default:
            throw RuntimeException("Cover::Method not implemented yet");
    }
}

}  // namespace kaon
