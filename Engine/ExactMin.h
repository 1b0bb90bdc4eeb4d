// Exact minimisation: every prime implicant, then a minimum cover of them
// (fewest terms, then fewest literals), with a report of whether the result
// is proven minimum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Covering/ExactTable.h"
#include "Kernel/PLA.h"

namespace kaon {

class ExactMin {
public:
    // source is owned by the caller; the containment pre-pass edits it.
    explicit ExactMin(PLA& source);

    // The result, a new PLA owned by the caller; also writes the primes to
    // "implpool.pla". Called once.
    PLA Run();

    int coverMethod = DefaultExactMethod;
    double timeLimit = 0;                         // process CPU seconds; 0: none
    std::size_t primeLimit = std::size_t{1} << 20;  // most cubes the prime generation holds at once
    std::size_t rowLimit = std::size_t{1} << 22;    // most rows of the covering table
    std::uint64_t splitLimit = DefaultSplitLimit;   // most prime-piece tests splitting the on-set

    // After Run.
    bool proven() const noexcept { return isProven; }
    std::uint64_t lowerBound() const noexcept { return bound; }
    std::size_t primeCount() const noexcept { return primes; }
    // Whether "implpool.pla" could not be written.
    bool poolDumpFailed() const noexcept { return dumpFailed; }

private:
    // A cover when the primes or the table outgrew their bounds: the default
    // minimisation's.
    PLA fallback();

    PLA& source;
    bool isProven = false;
    std::uint64_t bound = 0;
    std::size_t primes = 0;
    bool dumpFailed = false;
};

}  // namespace kaon
