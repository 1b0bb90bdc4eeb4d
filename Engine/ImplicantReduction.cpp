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
        for (std::uint32_t p = 0; p < work.size(); ++p) {
            if (work.lit(p) != '-') continue;
            work.setLit_1(p);
            const std::int64_t gained = GainTest();
            if (gained >= 0) {
                AppendGain(static_cast<std::uint32_t>(gained));
                break;
            }
            work.setLit_dc(p);
        }
    }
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
    if (!merging || held.Insert(work)) pool.AppendTerm(work);
    work.setOM_0(gained);
}

}  // namespace kaon
