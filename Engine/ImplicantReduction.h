// Implicant reduction: appends narrower copies of pool terms that serve one
// more output, so that the covering can pick terms shared by several outputs.
// Existing terms are never changed or removed.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/TermSet.h"
#include "Kernel/PLA.h"

namespace kaon {

class ImplicantReduction {
public:
    // 1 fast, 2 multiple, 3 exhaustive; any other method does nothing.
    ImplicantReduction(PLA& source, PLA& pool, std::int32_t method);

    void Run();

    // At most one copy per term: the first '-' input fixed to '1' that gains an output.
    void ReduceFast();
    // Per '-' input, the copies with '1' and with '0' there that gain an output.
    void ReduceMultiple();
    // As multiple, with every copy appended at once and reduced again in
    // turn; a copy equal to a held term is not appended.
    void ReduceExhaustive();

private:
    // The first output where work is '0' and yet an implicant, or -1.
    std::int64_t GainTest();
    // The lowest '-' input of work whose fixing to '1' gains an output, with
    // that output in gainedOutput; work.size() when there is none.
    std::uint32_t FirstGainingRaise();
    // Appends work with output gained set to '1'; work keeps '0' there.
    void AppendGain(std::uint32_t gained);
    void ReduceCopies(bool reduceCopies);

    PLA& source;
    PLA& pool;
    std::int32_t reductionMethod;
    Term work;             // the copy being narrowed, reused for every term
    bool merging = false;  // skip copies equal to a held term
    TermSet held;          // the pool's terms, while merging
    std::int64_t gainedOutput = -1;        // FirstGainingRaise's output
    std::vector<std::uint32_t> raisable;  // FirstGainingRaise's positions still open
};

}  // namespace kaon
