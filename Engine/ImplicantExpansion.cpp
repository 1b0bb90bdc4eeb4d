// Implicant expansion. The three copy-based methods walk the target once per
// output and widen a copy of every term that drives that output, literal
// positions in increasing order; they differ only in which copies they
// append (the widest one after the walk, one per widening step, or one per
// single raised literal). Scatter widens the terms themselves against all
// their '1' outputs at once.
//
// The multiple and exhaustive walks widen their own copies again, and the
// same copy arises along many orders of raising literals (for a term with k
// removable literals, up to k! times). The fast method's copies are walked
// again for the later outputs, and a term that drives many outputs (as
// FC-Min's do) gives the same copies along many orders of outputs. A copy
// equal to a term already in the target is not appended: the first one
// yields everything the repeat would, in the same order, and the driver's
// containment clean-up would keep only the first anyway, so the final pool
// is the same at a fraction of the cost.
//
// A term that implements the walked output stays an implicant through every
// kept raise, so each raise is tested against the off-set cubes that fix the
// raised input to the other value only. Two shortcuts answer most raises
// without that walk when many terms widen into few implicants (a function
// listed as many small pieces of a few large terms): a term inside a copy
// already widened for the output takes that copy as its guide, and a raise
// that stays inside the guide keeps an implicant; a raise is refuted by the
// off-set cubes that refuted the latest raises of the same literal, when one
// of them meets the wider copy. Both only answer what the walk would.
//
// The fast method's pending copies are appended at once, but its walk stops
// at the term that was last when the walk began: that appends the same terms
// in the same order as a pending list would, without one.
#include "Engine/ImplicantExpansion.h"

#include <algorithm>

#include "Kernel/PackedCube.h"

namespace kaon {

namespace {

constexpr std::size_t kWitnesses = 16;  // refuting cubes kept per literal
constexpr std::uint32_t kNoCube = ~std::uint32_t{0};

}  // namespace

ImplicantExpansion::ImplicantExpansion(PLA& src, PLA& dest, std::int32_t method)
    : source(src), target(dest), expansionMethod(method) {}

void ImplicantExpansion::Run() {
    switch (expansionMethod) {
    case 1: ExpandFast(); break;
    case 2: ExpandMultiple(); break;
    case 3: ExpandExhaustive(); break;
    case 4: ExpandScatter(); break;
    default: break;
    }
}

void ImplicantExpansion::ExpandFast() { ExpandCopies(Copies::AfterWalk); }
void ImplicantExpansion::ExpandMultiple() { ExpandCopies(Copies::EachWidening); }
void ImplicantExpansion::ExpandExhaustive() { ExpandCopies(Copies::EachLiteral); }

void ImplicantExpansion::ExpandCopies(Copies copies) {
    PLA::TermList& terms = target.Terms();
    held.Reset(target);
    for (std::uint32_t i = 0; i < target.nOutputs; ++i) {
        ForgetOutput();
        // Copies appended by this walk lie before end() and are walked too,
        // except with the fast method, which stops at the terms it started with.
        std::size_t left = copies == Copies::AfterWalk ? terms.size() : static_cast<std::size_t>(-1);
        for (auto it = terms.begin(); it != terms.end() && left > 0; ++it, --left) {
            if (!it->isOM_1(i)) continue;
            work = *it;
            guided = guides.FindContaining(work);
            workImplies = guided || source.isImplicant(work, i);
            bool widened = false;
            for (std::uint32_t p = 0; p < work.size(); ++p) {
                const char old = work.lit(p);
                if (old == '-' || !TryRemove(p, i)) continue;
                widened = true;
                if (copies == Copies::AfterWalk) continue;
                CorrectOtherOutputs(i);
                held.AppendNew(work);
                if (copies == Copies::EachLiteral) work.setLit(p, old);
            }
            // The widened cube is an implicant of output i: every kept raise was tested.
            if (widened && copies != Copies::EachLiteral) guides.Add(work);
            if (copies == Copies::AfterWalk && widened) {
                CorrectOtherOutputs(i);
                held.AppendNew(work);
            }
        }
    }
}

void ImplicantExpansion::ExpandScatter() {
    for (Term& t : target.Terms()) {
        for (std::uint32_t p = 0; p < t.size(); ++p) {
            const char old = t.lit(p);
            if (old == '-') continue;
            t.setLit_dc(p);
            if (!source.isImplicant(t)) t.setLit(p, old);
        }
    }
}

bool ImplicantExpansion::TryRemove(std::uint32_t p, std::uint32_t output) {
    const char old = work.lit(p);
    work.setLit_dc(p);
    if (workImplies ? StaysImplicant(p, old == '1', output) : source.isImplicant(work, output)) return true;
    work.setLit(p, old);
    return false;
}

bool ImplicantExpansion::StaysImplicant(std::uint32_t p, bool was, std::uint32_t output) {
    const std::size_t w = work.values().wordCount();
    const std::uint32_t* dcs = work.dcs().data();
    const std::uint32_t* values = work.values().data();
    if (guided && guides.FrontContains(work)) return true;
    const PLA::PackedCover& off = source.packedOffSet(output);
    std::uint32_t* latest = witnesses.data() + (2 * static_cast<std::size_t>(p) + (was ? 0 : 1)) * kWitnesses;
    for (std::size_t j = 0; j < kWitnesses && latest[j] != kNoCube; ++j)
        if (packed::MeetsPlanes(off.words.data() + 2 * w * latest[j], dcs, values, w)) return false;
    const std::int64_t k = source.meetingRaised(work, output, p, was);
    if (k < 0) return true;
    std::copy_backward(latest, latest + kWitnesses - 1, latest + kWitnesses);
    latest[0] = static_cast<std::uint32_t>(k);
    return false;
}

void ImplicantExpansion::ForgetOutput() {
    guides.Clear();
    witnesses.assign(2 * static_cast<std::size_t>(source.nInputs) * kWitnesses, kNoCube);
}

void ImplicantExpansion::CorrectOtherOutputs(std::uint32_t output) {
    for (std::uint32_t j = 0; j < work.outputs(); ++j)
        if (j != output && work.om(j) == '1' && !source.isImplicant(work, j)) work.setOM_0(j);
}

}  // namespace kaon
