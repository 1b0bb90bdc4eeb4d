/*
 * Edits a list of cubes and derives cofactors from it. AppendTerm holds cubes to one width, which
 * the first cube fixes if it is still 0; AppendAll and Cofactor add their cubes through it and so
 * get the same check.
 */
#include "Kernel/SoPLA.h"

#include "Kernel/Exceptions.h"

namespace kaon {

SoPLA SoPLA::CopyHeader() const {
    SoPLA r;
    r.nInputs = nInputs;
    return r;
}

SoPLA::iterator SoPLA::AppendTerm(const CubeStd& x) { return AppendTerm(CubeStd(x)); }

SoPLA::iterator SoPLA::AppendTerm(CubeStd&& x) {
    if (nInputs == 0)
        nInputs = x.size();
    else if (x.size() != nInputs)
        throw RuntimeException("SoPLA::AppendTerm: incompatible terms");
    return terms.insert(terms.end(), std::move(x));
}

void SoPLA::AppendAll(const SoPLA& other) {
    for (const CubeStd& c : other.terms) AppendTerm(c);
}

void SoPLA::Splice(SoPLA& other) {
    // std::list does not allow splicing a whole list into itself, so that call changes nothing.
    if (&other != this) terms.splice(terms.end(), other.terms);
}

SoPLA::iterator SoPLA::EraseTerm(iterator pos) { return terms.erase(pos); }

SoPLA SoPLA::Cofactor(const CubeStd& c) const {
    if (c.size() != nInputs) throw RuntimeException("SoPLA::Cofactor: PLA and the term are incompatible");
    SoPLA r = CopyHeader();
    // Word-wise: t meets c unless a literal fixed in both differs; the
    // cofactor raises every literal that c fixes.
    for (const CubeStd& t : terms) {
        if (!t.intersectsRaw(c)) continue;
        CubeStd p = CubeStd::inputPartOf(t);
        // With c = 1-0, the term 11- becomes -1-, while 0-- was skipped above because its first
        // literal differs.
        for (std::uint32_t i = 0; i < nInputs; ++i)
            if (c.lit(i) != '-' && p.lit(i) != '-') p.setLit_dc(i);
        r.AppendTerm(std::move(p));
    }
    return r;
}

}  // namespace kaon
