// CD-Search grows one implicant at a time for one output. The cube starts
// universal; each step collects, for every free input, the literal of the
// first still compatible uncovered on-set cube fixed there, prefers the
// candidates that already make the cube an implicant (the others among them
// become alternative implicants), fixes the first candidate and drops the
// cubes that disagree with it. The finished implicant removes every on-set
// cube it contains from the uncovered list.
//
// The candidate search runs word by word over the dc planes, so one pass over
// the compatible cubes settles up to 32 positions at once and stops as soon
// as every free position has its candidate.
//
// The implicant tests are answered from the off-set cubes that still meet r
// (an off-set cube that misses r misses every narrower cube): r with one more
// literal is an implicant exactly when every meeting cube fixes that input
// to the other value, so one pass over the meeting cubes tests all
// candidates at once, and the list only shrinks while r grows. Two shortcuts
// keep wide functions from walking the list at every step: the pass is
// skipped when no candidate's separating literal is fixed in as many off-set
// cubes as meet r, and a literal fixed in few cubes drops them through the
// off-set's index by literal, leaving the list to be cleared out later. The
// answers are those of the full off-set walk; the walk's timers are credited
// as before.
#include "Engine/CDSearch.h"

#include <bit>
#include <cstdlib>

#include "Kernel/Exceptions.h"
#include "Kernel/Profiling.h"

namespace kaon {

namespace {

std::uint32_t positionOf(std::int32_t candidate) {
    return static_cast<std::uint32_t>(std::abs(candidate) - 1);
}

// The literal slot 2 * p + v of the off-set cubes that a candidate separates
// from r: those fixing its input to the other value.
std::size_t separatingSlot(std::int32_t candidate) {
    return 2 * static_cast<std::size_t>(positionOf(candidate)) + (candidate > 0 ? 0 : 1);
}

}  // namespace

CDSearch::CDSearch(PLA& src, PLA& dest) : source(src), pool(dest) {}

void CDSearch::Run() {
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) CoverOutput(i);
}

void CDSearch::CoverOutput(std::uint32_t output) {
    const SoPLA& onSet = source.getOnSet(output);
    uncovered.clear();
    for (const CubeStd& c : onSet) uncovered.push_back(&c);
    if (uncovered.empty()) return;

    if (r.size() != source.nInputs || r.outputs() != source.nOutputs) {
        r = Term(source.nInputs, source.nOutputs);
        candidates.reserve(source.nInputs);
        passing.reserve(source.nInputs);
    }
    {
        ScopeTimer timer(Timed::IsImplicant);
        timer.alsoCredit(Timed::IsImplicantNoOMCheck);
        offSet = &source.packedOffSet(output);
    }
    droppedBy.assign(offSet->cubes, 0);
    witness.assign(2 * static_cast<std::size_t>(source.nInputs), noWitness);
    growth = 0;
    while (!uncovered.empty()) {
        compatible.assign(uncovered.begin(), uncovered.end());
        StartMeeting();
        for (std::uint32_t p = 0; p < r.size(); ++p)
            if (r.lit(p) != '-') r.setLit_dc(p);
        Grow(output);
        AppendImplicant(output);
        DropCovered();
    }
}

void CDSearch::Grow(std::uint32_t output) {
    enum class Outcome { Untested, NotYet, Reached };
    for (;;) {
        CollectCandidates();
        if (candidates.empty()) {
            // Every compatible cube equals r now. That is fine when r is an
            // implicant already (a universal on-set cube and an empty
            // off-set); otherwise an on-set cube meets the off-set.
            if (meetingCount == 0) return;
            throw KaonException("CD-Search: on-set and off-set are not orthogonal");
        }

        Outcome outcome = Outcome::Untested;
        if (candidates.size() >= 2) {
            FindPassing();
            if (passing.empty()) {
                outcome = Outcome::NotYet;
            } else {
                candidates.swap(passing);
                outcome = Outcome::Reached;
            }
        }

        const std::int32_t chosen = candidates.front();
        if (outcome == Outcome::Reached) {
            for (std::size_t k = 1; k < candidates.size(); ++k) {
                SetCandidate(candidates[k]);
                AppendImplicant(output);
                ClearCandidate(candidates[k]);
            }
        }
        SetCandidate(chosen);
        if (outcome == Outcome::Reached) return;
        if (NarrowMeeting(chosen) && outcome == Outcome::Untested) return;
        DropIncompatible(positionOf(chosen));
    }
}

void CDSearch::StartMeeting() {
    ++growth;
    meetingCount = offSet->cubes;
    meeting.resize(offSet->cubes);
    for (std::uint32_t k = 0; k < meeting.size(); ++k) meeting[k] = k;
}

void CDSearch::CollectCandidates() {
    using word = bitvector::word_type;
    candidates.clear();
    const bitvector& freeBits = r.dcs();
    const std::size_t words = freeBits.wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        word open = freeBits.data()[w];
        if (w + 1 == words) open &= freeBits.lastWordMask();
        word found = 0;
        word ones = 0;
        for (const CubeStd* c : compatible) {
            if (open == 0) break;
            const word fixed = open & ~c->dcs().data()[w];
            ones |= fixed & c->values().data()[w];
            found |= fixed;
            open &= ~fixed;
        }
        while (found != 0) {
            const int bit = std::countr_zero(found);
            found &= found - 1;
            const auto n = static_cast<std::int32_t>(w * bitvector::wordBits + static_cast<unsigned>(bit));
            candidates.push_back(((ones >> bit) & 1u) != 0 ? n + 1 : -(n + 1));
        }
    }
}

void CDSearch::FindPassing() {
    ScopeTimer timer(Timed::IsImplicant);
    timer.alsoCredit(Timed::IsImplicantNoOMCheck);
    if (offSet->cubes != 0) timer.alsoCredit(Timed::CubeIntersects);
    passing.clear();
    // A candidate can pass only when its separating literal has at least as
    // many cubes in the whole off-set as meet r, and when the cube that last
    // showed it failing no longer meets r; most fail one of the two, and when
    // all do, the walk is skipped.
    const std::size_t w = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    allZero.assign(w, 0);
    allOne.assign(w, 0);
    bool any = false;
    for (const std::int32_t c : candidates) {
        const std::size_t slot = separatingSlot(c);
        if (offSet->literalStart[slot + 1] - offSet->literalStart[slot] < meetingCount) continue;
        if (witness[slot] != noWitness && droppedBy[witness[slot]] != growth) continue;
        const std::uint32_t p = positionOf(c);
        (c > 0 ? allZero : allOne)[p / 32] |= std::uint32_t{1} << (p % 32);
        any = true;
    }
    if (!any) return;
    const std::uint32_t* words = offSet->words.data();
    // Each cube that ends a candidate is kept as its witness for the next steps.
    const auto witnessed = [&](std::uint32_t j, std::uint32_t ended, std::size_t side, std::uint32_t k) {
        for (; ended != 0; ended &= ended - 1)
            witness[2 * (32 * static_cast<std::size_t>(j) + static_cast<std::size_t>(std::countr_zero(ended))) + side] = k;
    };
    if (w == 1) {
        // Most functions have at most 32 inputs: both masks stay in registers.
        std::uint32_t zero = allZero[0];
        std::uint32_t one = allOne[0];
        for (const std::uint32_t k : meeting) {
            if (droppedBy[k] == growth) continue;
            const std::uint32_t z = zero & words[2 * k] & ~words[2 * k + 1];
            const std::uint32_t o = one & words[2 * k + 1];
            if ((z ^ zero) | (o ^ one)) {
                witnessed(0, z ^ zero, 0, k);
                witnessed(0, o ^ one, 1, k);
                zero = z;
                one = o;
                if ((zero | one) == 0) return;
            }
        }
        allZero[0] = zero;
        allOne[0] = one;
    } else {
        // Only the words that still hold a candidate are read; on wide
        // functions they are soon a few of many.
        liveWords.clear();
        for (std::uint32_t j = 0; j < w; ++j)
            if ((allZero[j] | allOne[j]) != 0) liveWords.push_back(j);
        for (const std::uint32_t k : meeting) {
            if (droppedBy[k] == growth) continue;
            const std::uint32_t* care = words + 2 * w * k;
            const std::uint32_t* value = care + w;
            std::size_t kept = 0;
            for (const std::uint32_t j : liveWords) {
                const std::uint32_t z = allZero[j] & care[j] & ~value[j];
                const std::uint32_t o = allOne[j] & value[j];
                if ((z ^ allZero[j]) | (o ^ allOne[j])) {
                    witnessed(j, z ^ allZero[j], 0, k);
                    witnessed(j, o ^ allOne[j], 1, k);
                    allZero[j] = z;
                    allOne[j] = o;
                }
                if ((z | o) != 0) liveWords[kept++] = j;
            }
            if (kept == 0) return;
            liveWords.resize(kept);
        }
    }
    for (const std::int32_t c : candidates) {
        const std::uint32_t p = positionOf(c);
        const std::vector<std::uint32_t>& separating = c > 0 ? allZero : allOne;
        if ((separating[p / 32] >> (p % 32)) & 1u) passing.push_back(c);
    }
}

bool CDSearch::NarrowMeeting(std::int32_t chosen) {
    ScopeTimer timer(Timed::IsImplicant);
    timer.alsoCredit(Timed::IsImplicantNoOMCheck);
    if (offSet->cubes != 0) timer.alsoCredit(Timed::CubeIntersects);
    const std::size_t w = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    const std::size_t slot = separatingSlot(chosen);
    const std::size_t listed = offSet->literalStart[slot + 1] - offSet->literalStart[slot];
    // The cubes to drop are those listed under the separating literal; read
    // from that list when it is the shorter one (wide functions, whose
    // off-set cubes fix few of many inputs), else by one pass over the
    // meeting list, which also clears out the cubes dropped before.
    if (2 * listed < meeting.size() && 4 * meetingCount >= meeting.size()) {
        for (std::size_t n = offSet->literalStart[slot]; n < offSet->literalStart[slot + 1]; ++n) {
            const std::uint32_t k = offSet->byLiteral[n];
            if (droppedBy[k] == growth) continue;
            droppedBy[k] = growth;
            --meetingCount;
        }
        return meetingCount == 0;
    }
    const std::uint32_t p = positionOf(chosen);
    const std::uint32_t bit = std::uint32_t{1} << (p % 32);
    const std::uint32_t wanted = chosen > 0 ? bit : 0;
    const std::uint32_t* words = offSet->words.data() + p / 32;
    std::erase_if(meeting, [&](std::uint32_t k) {
        if (droppedBy[k] == growth) return true;
        const std::uint32_t* care = words + 2 * w * k;
        if ((care[0] & bit) == 0 || (care[w] & bit) == wanted) return false;
        droppedBy[k] = growth;
        --meetingCount;
        return true;
    });
    return meetingCount == 0;
}

void CDSearch::DropIncompatible(std::uint32_t position) {
    const char fixed = r.lit(position);
    std::erase_if(compatible, [&](const CubeStd* c) { return c->lit(position) != fixed; });
}

void CDSearch::DropCovered() {
    ScopeTimer timer(Timed::CubeContains);
    std::erase_if(uncovered, [&](const CubeStd* c) { return r.containsRaw(*c); });
}

void CDSearch::SetCandidate(std::int32_t candidate) {
    if (candidate > 0)
        r.setLit_1(positionOf(candidate));
    else
        r.setLit_0(positionOf(candidate));
}

void CDSearch::ClearCandidate(std::int32_t candidate) { r.setLit_dc(positionOf(candidate)); }

void CDSearch::AppendImplicant(std::uint32_t output) { pool.AppendTerm(r)->setOM_1(output); }

}  // namespace kaon
