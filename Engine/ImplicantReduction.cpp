// Implicant reduction. A pool term that misses an output may implement it
// once one of its '-' inputs is fixed; such narrower copies, with the gained
// output switched on, are appended to the pool. Only the first gained output
// (in increasing order) is taken per copy.
//
// The exhaustive method narrows its own copies again, and the same copy
// arises along many orders of fixing inputs; a copy equal to a term already
// in the pool is not appended. The first one yields everything the repeat
// would, in the same order, and the covering front end would delete the
// repeat as dominated, so the covering sees the same pool.
//
// The fast and multiple methods reduce only the terms present when they
// start; their copies are appended at once and the walk stops at the last
// original term, which gives the same pool as collecting them first.
#include "Engine/ImplicantReduction.h"

#include <bit>

#include "Kernel/Exceptions.h"

namespace kaon {

ImplicantReduction::ImplicantReduction(PLA& src, PLA& dest, std::int32_t method)
    : source(src), pool(dest), reductionMethod(method) {}

void ImplicantReduction::Run() {
    switch (reductionMethod) {
    case 1: ReduceFast(); break;
    case 2: ReduceMultiple(); break;
    case 3: ReduceExhaustive(); break;
    default: break;
    }
}

void ImplicantReduction::ReduceFast() {
    merging = false;
    PLA::TermList& terms = pool.Terms();
    std::size_t left = terms.size();
    for (auto it = terms.begin(); left > 0; ++it, --left) {
        work = *it;
        const std::uint32_t raised = FirstGainingRaise();
        if (raised == work.size()) continue;
        work.setLit_1(raised);
        AppendGain(static_cast<std::uint32_t>(gainedOutput));
    }
}

// Fixing '-' input p of work to '1' makes it an implicant of output i
// exactly when every off-set cube of i that meets work fixes p to '0'. One
// walk over the cubes meeting work thus answers every position for that
// output, where testing the positions one by one walks the off-set once per
// position. The answer is the one the position-by-position test finds first:
// the lowest such position, and at it the lowest output.
std::uint32_t ImplicantReduction::FirstGainingRaise() {
    const std::uint32_t n = work.size();
    if (n != source.nInputs || work.outputs() != source.nOutputs)
        throw RuntimeException("PLA::isImplicantNoOMCheck: Comparing terms of different sizes");
    const std::size_t w = (static_cast<std::size_t>(n) + 31) / 32;
    const std::uint32_t* dcs = work.dcs().data();
    const std::uint32_t* values = work.values().data();
    std::uint32_t best = n;
    gainedOutput = -1;
    for (std::uint32_t i = 0; i < work.outputs(); ++i) {
        if (work.om(i) != '0') continue;
        // The positions below the best so far that could still gain i.
        raisable.assign(w, 0);
        std::uint32_t open = 0;
        for (std::size_t j = 0; j < w && 32 * j < best; ++j) {
            raisable[j] = dcs[j] & (j + 1 == w ? bitvector::maskFor(n) : ~std::uint32_t{0});
            if (32 * j + 32 > best) raisable[j] &= bitvector::maskFor(best - static_cast<std::uint32_t>(32 * j));
            open |= raisable[j];
        }
        if (open == 0) continue;
        ScopeTimer timer(Timed::IsImplicantNoOMCheck);
        const PLA::PackedCover& off = source.packedOffSet(i);
        if (off.cubes != 0) timer.alsoCredit(Timed::CubeIntersects);
        const std::uint32_t* cube = off.words.data();
        for (std::size_t k = 0; k < off.cubes && open != 0; ++k, cube += 2 * w) {
            bool meets = true;
            for (std::size_t j = 0; j < w && meets; ++j) meets = (cube[j] & ~dcs[j] & (cube[w + j] ^ values[j])) == 0;
            if (!meets) continue;
            open = 0;
            for (std::size_t j = 0; j < w; ++j) {
                raisable[j] &= cube[j] & ~cube[w + j];
                open |= raisable[j];
            }
        }
        if (open == 0) continue;
        std::size_t j = 0;
        while (raisable[j] == 0) ++j;
        best = static_cast<std::uint32_t>(32 * j) + static_cast<std::uint32_t>(std::countr_zero(raisable[j]));
        gainedOutput = i;
    }
    return best;
}

void ImplicantReduction::ReduceMultiple() { ReduceCopies(false); }
void ImplicantReduction::ReduceExhaustive() { ReduceCopies(true); }

void ImplicantReduction::ReduceCopies(bool reduceCopies) {
    PLA::TermList& terms = pool.Terms();
    // Every appended copy has one '-' input fewer than its origin, so the
    // exhaustive walk over its own copies ends.
    std::size_t left = reduceCopies ? static_cast<std::size_t>(-1) : terms.size();
    if (reduceCopies) held.Reset(pool);
    merging = reduceCopies;
    for (auto it = terms.begin(); it != terms.end() && left > 0; ++it, --left) {
        work = *it;
        for (std::uint32_t p = 0; p < work.size(); ++p) {
            if (work.lit(p) != '-') continue;
            for (const char value : {'1', '0'}) {
                work.setLit(p, value);
                const std::int64_t gained = GainTest();
                if (gained >= 0) AppendGain(static_cast<std::uint32_t>(gained));
            }
            work.setLit_dc(p);
        }
    }
}

std::int64_t ImplicantReduction::GainTest() { return source.firstImplicantOfZeroOutput(work); }

void ImplicantReduction::AppendGain(std::uint32_t gained) {
    work.setOM_1(gained);
    if (merging)
        held.AppendNew(work);
    else
        pool.AppendTerm(work);
    work.setOM_0(gained);
}

}  // namespace kaon
