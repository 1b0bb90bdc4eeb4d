// The minimisation driver: owns the implicant pool and runs the phases of a
// minimisation in order (generation, pool dump, expansion, output
// completion, clean-up, reduction, covering).
#pragma once

#include <cstdint>

#include "Kernel/PLA.h"

namespace kaon {

class KaonAlg {
public:
    // source is owned by the caller; the containment pre-pass edits it.
    explicit KaonAlg(PLA& source);

    // The result, a new PLA owned by the caller. Called once.
    PLA Run();

    std::int32_t cdfcRatio = 0;
    std::int32_t iterations = 1;
    std::int32_t mutationRatio = 2;  // carried, read by no phase
    std::int32_t expansionMethod = 1;
    std::int32_t reductionMethod = 1;
    std::int32_t depthFactor = 50;
    std::int32_t coverMethod = 0;
    // Process CPU seconds after which the covering stops with its best cover; 0: none.
    double timeLimit = 0;

    // After Run: whether the time limit ended a covering search early.
    bool coverStopped() const noexcept { return stoppedByLimit; }
    // After Run: whether "implpool.pla" could not be written.
    bool poolDumpFailed() const noexcept { return dumpFailed; }

private:
    PLA& source;
    PLA pool;
    PLA fcOutput;
    bool stoppedByLimit = false;
    bool dumpFailed = false;
};

}  // namespace kaon
