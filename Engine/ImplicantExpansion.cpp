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
// raised input to the other value only.
//
// The fast method's pending copies are appended at once, but its walk stops
// at the term that was last when the walk began: that appends the same terms
// in the same order as a pending list would, without one.
#include "Engine/ImplicantExpansion.h"

namespace kaon {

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
        // Copies appended by this walk lie before end() and are walked too,
        // except with the fast method, which stops at the terms it started with.
        std::size_t left = copies == Copies::AfterWalk ? terms.size() : static_cast<std::size_t>(-1);
        for (auto it = terms.begin(); it != terms.end() && left > 0; ++it, --left) {
            if (!it->isOM_1(i)) continue;
            work = *it;
            workImplies = source.isImplicant(work, i);
            bool widened = false;
            for (std::uint32_t p = 0; p < work.size(); ++p) {
                const char old = work.lit(p);
                if (old == '-' || !TryRemove(p, i)) continue;
                widened = true;
                if (copies == Copies::AfterWalk) continue;
                CorrectOtherOutputs(i);
                if (held.Insert(work)) target.AppendTerm(work);
                if (copies == Copies::EachLiteral) work.setLit(p, old);
            }
            if (copies == Copies::AfterWalk && widened) {
                CorrectOtherOutputs(i);
                if (held.Insert(work)) target.AppendTerm(work);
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
    if (workImplies ? source.staysImplicantRaised(work, output, p, old == '1') : source.isImplicant(work, output))
        return true;
    work.setLit(p, old);
    return false;
}

void ImplicantExpansion::CorrectOtherOutputs(std::uint32_t output) {
    for (std::uint32_t j = 0; j < work.outputs(); ++j)
        if (j != output && work.om(j) == '1' && !source.isImplicant(work, j)) work.setOM_0(j);
}

}  // namespace kaon
