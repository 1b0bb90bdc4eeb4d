// FC-Min. A group starts with the term that is compatible with the most
// outputs and admits, one at a time, the first best-scored term that keeps
// enough outputs shared (with a non-zero depth factor); the supercube of the
// members is then tested against every shared output.
//
// A failed attempt is not repeated from the same state, where it would fail
// for ever. The group is thinned instead: its members are taken again in
// admission order, the first alone, and each further one stays only if the
// cube with it is still an implicant of every output the kept members share.
// A thinned group always passes and keeps at least one shared '1' (the output
// its first member and the member that set it drive), so every group appends
// one implicant and turns at least one '1' of work into '~', and every run
// ends with work empty. Groups that pass at once are untouched by this. The
// only group that cannot be thinned is a first member that fails alone: its
// own cube meets the off-set of one of its '1' outputs, no cover exists, and
// the run stops with the condition CD-Search reports for it.
//
// Work holds the on-set as the source lists it. A source that does not list
// its on-set (type r, dr, d) has no '1' to start from, so its work is made of
// the cubes of the generated on-sets, equal cubes of different outputs merged
// into one term.
//
// Scores are word-wise over the output planes: a term is compatible with
// output k where the group's k is not '0' and the term's k is '1' or '-'
// (value xor dc), and it drives a shared output where the group has '1' and
// the term '1' (value and not dc). A score depends only on the group's
// output states, so the scores are recomputed only when an admission
// changes one of them (at most twice per output and group); otherwise the
// next choice is the next term in list order with the same best score.
#include "Engine/FCMin.h"

#include <bit>
#include <map>
#include <new>

#include "Kernel/Exceptions.h"

namespace kaon {

FC_Min::FC_Min(PLA& src, PLA& dest, std::int32_t depth) : source(src), fcOutput(dest), depthFactor(depth) {}

void FC_Min::Shared::reset(std::uint32_t outputs, word mask) {
    const std::size_t words = (static_cast<std::size_t>(outputs) + bitvector::wordBits - 1) / bitvector::wordBits;
    one.assign(words, ~word{0});
    one.back() &= mask;
    zero.assign(words, 0);
    undef.assign(words, 0);
    needCount = outputs;
}

bool FC_Min::Shared::add(const Term& member) {
    const word* v = member.omValues().data();
    const word* d = member.omDCs().data();
    bool changed = false;
    for (std::size_t w = 0; w < one.size(); ++w) {
        // '0' or '~' (value equals dc) takes a '1' to '0'; '-' or '~' (dc)
        // takes any state to '~'.
        const word dropped = one[w] & ~(v[w] ^ d[w]);
        const word opened = d[w] & ~undef[w] & (one[w] | zero[w]);
        needCount -= static_cast<std::uint32_t>(std::popcount(dropped));
        one[w] &= ~(dropped | d[w]);
        zero[w] = (zero[w] | dropped) & ~d[w];
        undef[w] |= opened;
        changed = changed || dropped != 0 || opened != 0;
    }
    return changed;
}

void FC_Min::Run() {
    try {
        FillWork();
        if (work.size() == 0) return;
        if (t.size() != source.nInputs || t.outputs() != source.nOutputs) {
            t = Term(source.nInputs, source.nOutputs);
            outWords = static_cast<std::uint32_t>(t.omValues().wordCount());
            lastMask = bitvector::maskFor(source.nOutputs);
            sharedOutputs.assign(source.nOutputs, '~');
            widened.reserve(source.nInputs);
        }
        while (work.size() != 0) {
            terms.clear();
            for (Term& term : work.Terms()) terms.push_back(&term);
            FormGroup();
            if (!TryGroup()) ThinGroup();
            ConsumeGroup();
        }
    } catch (const std::bad_alloc&) {
        throw RuntimeException("FC_Min: Not enough memory");
    }
}

void FC_Min::FillWork() {
    work = PLA::HeaderOf(source);
    const auto drivesAny = [](const Term& term) {
        const word* v = term.omValues().data();
        const word* d = term.omDCs().data();
        const std::size_t words = term.omValues().wordCount();
        for (std::size_t w = 0; w < words; ++w) {
            word ones = v[w] & ~d[w];
            if (w + 1 == words) ones &= term.omValues().lastWordMask();
            if (ones != 0) return true;
        }
        return false;
    };
    if (source.type.f) {
        for (const Term& term : source.Terms())
            if (drivesAny(term)) work.AppendTerm(term)->mark = false;
        return;
    }
    std::map<std::string, Term*> byCube;
    for (std::uint32_t k = 0; k < source.nOutputs; ++k) {
        for (const CubeStd& c : source.getOnSet(k)) {
            auto [it, fresh] = byCube.try_emplace(c.im(), nullptr);
            if (fresh) {
                Term term(source.nInputs, source.nOutputs);
                term.setCube(c.im());
                it->second = &*work.AppendTerm(term);
            }
            it->second->setOM_1(k);
        }
    }
}

void FC_Min::FormGroup() {
    shared.reset(source.nOutputs, lastMask);
    group.clear();
    inGroup.assign(terms.size(), 0);
    Rescore();
    std::size_t c = Best();
    while (c < terms.size()) {
        const auto m = static_cast<std::uint32_t>(score[c]);
        const auto n = static_cast<std::uint32_t>(group.size());
        if ((n + 1) * m < n * shared.needCount) break;
        group.push_back(c);
        inGroup[c] = 1;
        score[c] = -1;
        const bool changed = shared.add(*terms[c]);
        if (depthFactor == 0) break;
        if (changed) {
            Rescore();
            c = Best();
        } else {
            c = BestFrom(c + 1, static_cast<std::int32_t>(m));
            if (c == terms.size()) c = Best();
        }
    }
}

void FC_Min::Rescore() {
    score.resize(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (inGroup[i] != 0) {
            score[i] = -1;
            continue;
        }
        const word* v = terms[i]->omValues().data();
        const word* d = terms[i]->omDCs().data();
        int m = 0;
        word drives = 0;
        for (std::size_t w = 0; w < outWords; ++w) {
            const word mask = w + 1 == outWords ? lastMask : ~word{0};
            m += std::popcount(~shared.zero[w] & (v[w] ^ d[w]) & mask);
            drives |= shared.one[w] & v[w] & ~d[w];
        }
        score[i] = drives != 0 ? m : -1;
    }
}

std::size_t FC_Min::BestFrom(std::size_t from, std::int32_t s) const {
    for (std::size_t i = from; i < score.size(); ++i)
        if (score[i] == s) return i;
    return score.size();
}

std::size_t FC_Min::Best() const {
    std::size_t best = score.size();
    std::int32_t top = -1;
    for (std::size_t i = 0; i < score.size(); ++i) {
        if (score[i] > top) {
            top = score[i];
            best = i;
        }
    }
    return best;
}

void FC_Min::SetToCubeOf(const Term& member) { t.setCube(member.im()); }

void FC_Min::WidenTo(const Term& member) {
    widened.clear();
    const std::size_t words = t.values().wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        word differ = ~t.dcs().data()[w] & ((t.values().data()[w] ^ member.values().data()[w]) | member.dcs().data()[w]);
        if (w + 1 == words) differ &= t.values().lastWordMask();
        while (differ != 0) {
            const auto bit = static_cast<unsigned>(std::countr_zero(differ));
            differ &= differ - 1;
            const auto p = static_cast<std::uint32_t>(w * bitvector::wordBits + bit);
            widened.push_back({p, t.lit(p)});
        }
    }
    for (const Raised& r : widened) t.setLit_dc(r.position);
}

bool FC_Min::IsImplicantOfShared(const Shared& s) {
    for (std::size_t w = 0; w < s.one.size(); ++w) {
        word ones = s.one[w];
        while (ones != 0) {
            const auto k = static_cast<std::uint32_t>(w * bitvector::wordBits) +
                           static_cast<std::uint32_t>(std::countr_zero(ones));
            ones &= ones - 1;
            if (!source.isImplicant(t, k)) return false;
        }
    }
    return true;
}

bool FC_Min::TryGroup() {
    SetToCubeOf(*terms[group.front()]);
    for (std::size_t j = 1; j < group.size(); ++j) WidenTo(*terms[group[j]]);
    if (!IsImplicantOfShared(shared)) return false;
    AppendImplicant();
    return true;
}

void FC_Min::ThinGroup() {
    shared.reset(source.nOutputs, lastMask);
    shared.add(*terms[group.front()]);
    SetToCubeOf(*terms[group.front()]);
    if (!IsImplicantOfShared(shared)) throw KaonException("FC_Min: on-set and off-set are not orthogonal");
    kept.assign(1, group.front());
    for (std::size_t j = 1; j < group.size(); ++j) {
        const Term& member = *terms[group[j]];
        trial = shared;
        trial.add(member);
        WidenTo(member);
        // The trial's '1' outputs are among the kept ones, so a cube that did
        // not grow still passes.
        if (widened.empty() || IsImplicantOfShared(trial)) {
            std::swap(shared, trial);
            kept.push_back(group[j]);
        } else {
            for (const Raised& r : widened) t.setLit(r.position, r.was);
        }
    }
    group.swap(kept);
    AppendImplicant();
}

void FC_Min::AppendImplicant() {
    for (std::uint32_t k = 0; k < source.nOutputs; ++k) {
        const std::size_t w = k / bitvector::wordBits;
        const word bit = word{1} << (k % bitvector::wordBits);
        sharedOutputs[k] = (shared.one[w] & bit) != 0 ? '1' : (shared.zero[w] & bit) != 0 ? '0' : '~';
    }
    fcOutput.AppendTerm(t)->setOM(sharedOutputs);
}

void FC_Min::ConsumeGroup() {
    for (const std::size_t g : group) {
        Term& member = *terms[g];
        word left = 0;
        for (std::size_t w = 0; w < outWords; ++w) {
            word ones = shared.one[w];
            while (ones != 0) {
                const auto k = static_cast<std::uint32_t>(w * bitvector::wordBits) +
                               static_cast<std::uint32_t>(std::countr_zero(ones));
                ones &= ones - 1;
                member.setOM_undef(k);
            }
            const word mask = w + 1 == outWords ? lastMask : ~word{0};
            left |= member.omValues().data()[w] & ~member.omDCs().data()[w] & mask;
        }
        if (left == 0) member.mark = true;
    }
    work.DeleteMarkedTerms();
}

}  // namespace kaon
