// CD-Search grows one implicant at a time for one output. The cube starts
// universal; each step collects, for every free input, the literal of the
// first still compatible uncovered on-set cube fixed there, prefers the
// candidates that already make the cube an implicant (the others among them
// become alternative implicants), fixes the first candidate and drops the
// cubes that disagree with it. The finished implicant removes every on-set
// cube it contains from the uncovered list.
//
// The state of r after each of its literals is kept as a level: the off-set
// cubes still meeting r, the compatible cubes, the candidates' suppliers and
// the answers of the implicant tests. The literals are fixed in increasing
// input order but for the last one, and consecutive implicants mostly begin
// with the same literals: where the next one fixes the literal fixed before
// at a level, the next level is taken as it is, so those steps read neither
// the off-set nor the on-set. Covered cubes are dropped from every level kept.
//
// A candidate's supplier, the first compatible cube fixing its input, stays
// the first while it is compatible (the compatible cubes only shrink); once
// a literal or the covering drops it, the next one lies after it, so the
// search resumes there, for every input it supplied at once, 32 a word.
//
// The uncovered and compatible cubes are sets of bits over the on-set in
// list order, so list order is bit order: fixing a literal intersects the
// compatible set with the cubes listing that literal, 64 cubes a word, and a
// finished implicant is tested only against the cubes still compatible (a
// cube inside r has every literal of r, so none is dropped before). A file
// that lists a function as many small pieces makes one implicant for nearly
// every piece; each then costs words, not cubes, of the uncovered set.
//
// The implicant tests are answered from the off-set cubes that still meet r
// (an off-set cube that misses r misses every narrower cube), kept as one bit
// per cube in blocks of 64: r with one more literal is an implicant exactly
// when every meeting cube fixes that input to the other value, which masks
// per literal and block (the cubes that literal misses) answer for 64 cubes
// at a time; a candidate fails at the first block with a meeting cube it
// does not separate, so most tests end at once. Fixing a literal clears the
// cubes it separates: in one sweep over the blocks while many meet r, over
// the list of the blocks left once few do, or through the off-set's index
// by literal when fewer cubes are listed there than a quarter of the blocks
// (wide functions, whose off-set cubes fix few of many inputs). The off-set
// cubes are numbered in lexicographic order, so those a literal leaves
// meeting r lie together, and a sweep reads only the blocks from the first
// to the last one still meeting r. A candidate whose separating literal is
// fixed in fewer off-set cubes than meet r cannot pass, and when that rules
// out every candidate no block is read. The answers are those of the full
// off-set walk; the walk's timers are credited as before.
#include "Engine/CDSearch.h"

#include <algorithm>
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

// std::popcount compiles to a library call for the baseline x86-64 target;
// this is the same count in a few inline operations.
std::size_t bitsSet(std::uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    return (x * 0x01010101u) >> 24;
}

std::size_t bitsSet(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

// No cube to look from.
constexpr std::uint32_t noCube = 0xFFFFFFFFu;

}  // namespace

CDSearch::CDSearch(PLA& src, PLA& dest) : source(src), pool(dest) {}

void CDSearch::Run() {
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) CoverOutput(i);
}

void CDSearch::CoverOutput(std::uint32_t output) {
    const SoPLA& onSet = source.getOnSet(output);
    onCubes.clear();
    for (const CubeStd& c : onSet) onCubes.push_back(&c);
    if (onCubes.empty()) return;
    // r has at most one literal per input.
    if (levels.size() < static_cast<std::size_t>(source.nInputs) + 1) levels.resize(static_cast<std::size_t>(source.nInputs) + 1);
    IndexOnSet();

    if (r.size() != source.nInputs || r.outputs() != source.nOutputs) {
        r = Term(source.nInputs, source.nOutputs);
        candidates.reserve(source.nInputs);
        passing.reserve(source.nInputs);
    }
    {
        ScopeTimer timer(Timed::IsImplicant);
        timer.alsoCredit(Timed::IsImplicantNoOMCheck);
        offSet = &source.packedOffSet(output);
        IndexOffSet();
    }
    StartMeeting();
    while (uncoveredCount != 0) {
        std::vector<std::uint32_t>& words = levels[0].compatibleWords;
        if (2 * emptiedWords > words.size()) {
            std::erase_if(words, [&](std::uint32_t j) { return levels[0].compatible[j] == 0; });
            emptiedWords = 0;
        }
        for (std::uint32_t p = 0; p < r.size(); ++p)
            if (r.lit(p) != '-') r.setLit_dc(p);
        const std::size_t reached = Grow(output);
        AppendImplicant(output);
        DropCovered(reached);
    }
    // Packed above: holding every output's list to the end would add them
    // all to the peak, and a listed on-set is cheap to walk out again.
    onCubes.clear();
    source.ReleaseListedOnSet(output);
}

void CDSearch::IndexOnSet() {
    const std::size_t n = onCubes.size();
    onStride = 2 * static_cast<std::size_t>(onCubes.front()->values().wordCount());
    onPacked.resize(n * onStride);
    for (std::size_t k = 0; k < n; ++k) onCubes[k]->pack(onPacked.data() + k * onStride);
    onWords = (n + 63) / 64;
    withLiteral.assign(2 * static_cast<std::size_t>(source.nInputs) * onWords, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const CubeStd& c = *onCubes[k];
        const std::uint64_t bit = std::uint64_t{1} << (k % 64);
        const std::size_t words = c.dcs().wordCount();
        for (std::size_t j = 0; j < words; ++j) {
            std::uint32_t care = ~c.dcs().data()[j];
            if (j + 1 == words) care &= c.dcs().lastWordMask();
            for (; care != 0; care &= care - 1) {
                const auto at = static_cast<std::size_t>(std::countr_zero(care));
                const std::size_t slot = 2 * (32 * j + at) + ((c.values().data()[j] >> at) & 1u);
                withLiteral[slot * onWords + k / 64] |= bit;
            }
        }
    }
    Level& base = levels[0];
    base.compatible.assign(onWords, ~std::uint64_t{0});
    if (n % 64 != 0) base.compatible.back() = (std::uint64_t{1} << (n % 64)) - 1;
    base.compatibleWords.resize(onWords);
    for (std::uint32_t j = 0; j < onWords; ++j) base.compatibleWords[j] = j;
    base.unscanned = true;
    uncoveredCount = n;
    emptiedWords = 0;
    compatibleTop = 0;
}

std::size_t CDSearch::Grow(std::uint32_t output) {
    enum class Outcome { Untested, NotYet, Reached };
    for (std::size_t k = 0;; ++k) {
        CollectCandidates(k);
        if (candidates.empty()) {
            // Every compatible cube equals r now. That is fine when r is an
            // implicant already (a universal on-set cube and an empty
            // off-set); otherwise an on-set cube meets the off-set.
            if (Implicant(levels[k])) return k;
            throw KaonException("CD-Search: on-set and off-set are not orthogonal");
        }

        // The step's implicant tests, passing candidates and narrowing, under
        // one timer: a pair of counter reads costs as much as a short test.
        Outcome outcome = Outcome::Untested;
        bool implicantNow = false;
        {
            ScopeTimer timer(Timed::IsImplicant);
            timer.alsoCredit(Timed::IsImplicantNoOMCheck);
            if (offSet->cubes != 0) timer.alsoCredit(Timed::CubeIntersects);
            if (candidates.size() >= 2) {
                FindPassing(k);
                if (passing.empty()) {
                    outcome = Outcome::NotYet;
                } else {
                    candidates.swap(passing);
                    outcome = Outcome::Reached;
                }
            }
            if (outcome != Outcome::Reached) implicantNow = NarrowMeeting(k, candidates.front());
        }

        const std::int32_t chosen = candidates.front();
        if (outcome == Outcome::Reached) {
            for (std::size_t a = 1; a < candidates.size(); ++a) {
                SetCandidate(candidates[a]);
                AppendImplicant(output);
                ClearCandidate(candidates[a]);
            }
        }
        SetCandidate(chosen);
        if (outcome == Outcome::Reached) return k;
        if (implicantNow && outcome == Outcome::Untested) return k;
        DropIncompatible(k, chosen);
    }
}

void CDSearch::IndexOffSet() {
    const std::size_t w = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    const std::uint32_t* words = offSet->words.data();
    order.resize(offSet->cubes);
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    // Lexicographic over the inputs in increasing order, '0' before '-'
    // before '1' at the first input where two cubes differ: Grow fixes
    // literals in increasing input order, so the cubes a literal leaves
    // meeting r (its value or '-') lie in one run, and whole blocks stop
    // meeting r sooner. That pays for the sort only when many implicants
    // are grown against the off-set (an on-set of many pieces), not for a
    // few against a large one. The first 32 inputs are compared as one key.
    if (8 * onCubes.size() < offSet->cubes) {
        IndexOffSetInOrder();
        return;
    }
    const auto code = [](std::uint32_t care, std::uint32_t value, std::uint32_t bit) -> std::uint64_t {
        return (care & bit) == 0 ? 1u : (value & bit) != 0 ? 2u : 0u;
    };
    sortKey.resize(offSet->cubes);
    for (std::uint32_t k = 0; k < order.size(); ++k) {
        const std::uint32_t* c = words + 2 * w * k;
        std::uint64_t key = 0;
        for (std::uint32_t p = 0; p < 32 && w != 0; ++p) key |= code(c[0], c[w], std::uint32_t{1} << p) << (62 - 2 * p);
        sortKey[k] = key;
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (sortKey[a] != sortKey[b]) return sortKey[a] < sortKey[b];
        const std::uint32_t* ca = words + 2 * w * a;
        const std::uint32_t* cb = words + 2 * w * b;
        for (std::size_t j = 1; j < w; ++j) {
            const std::uint32_t differ = (ca[j] ^ cb[j]) | (ca[j] & cb[j] & (ca[w + j] ^ cb[w + j]));
            if (differ == 0) continue;
            const std::uint32_t bit = differ & (~differ + 1);
            return code(ca[j], ca[w + j], bit) < code(cb[j], cb[w + j], bit);
        }
        return a < b;
    });
    IndexOffSetInOrder();
}

void CDSearch::IndexOffSetInOrder() {
    const std::size_t w = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    const std::uint32_t* words = offSet->words.data();
    const std::size_t slots = 2 * static_cast<std::size_t>(source.nInputs);
    blocks = (offSet->cubes + 63) / 64;
    missedBy.assign(blocks * slots, 0);
    rankOf.resize(offSet->cubes);
    for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
        rankOf[order[rank]] = rank;
        const std::uint32_t* cube = words + 2 * w * order[rank];
        for (std::size_t j = 0; j < w; ++j)
            for (std::uint32_t care = cube[j]; care != 0; care &= care - 1) {
                const auto at = static_cast<std::size_t>(std::countr_zero(care));
                const std::size_t slot = 2 * (32 * j + at) + ((cube[w + j] >> at) & 1u);
                missedBy[(slot ^ 1) * blocks + rank / 64] |= std::uint64_t{1} << (rank % 64);
            }
    }
}

void CDSearch::StartMeeting() {
    Level& base = levels[0];
    base.meets.assign(blocks, ~std::uint64_t{0});
    if (offSet->cubes % 64 != 0) base.meets.back() = (std::uint64_t{1} << (offSet->cubes % 64)) - 1;
    base.listed = false;
    base.liveWords = blocks;
    base.lo = 0;
    base.hi = blocks;
    Renew(base);
}

void CDSearch::Renew(Level& at) {
    at.edge = 0;
    const std::size_t slots = 2 * static_cast<std::size_t>(source.nInputs);
    if (at.tested.size() != slots) at.tested.assign(slots, 0);
    for (const std::uint32_t slot : at.testedSlots) at.tested[slot] = 0;
    at.testedSlots.clear();
}

void CDSearch::CollectCandidates(std::size_t k) {
    Level& at = levels[k];
    const std::size_t words = onStride / 2;
    // A supplier stays the first compatible cube fixing its inputs while it
    // is compatible; once dropped (by a literal, or covered), the next one
    // lies after it, as the compatible cubes before it were looked at already.
    rescan.assign(words, 0);
    std::uint32_t from = noCube;
    if (at.unscanned) {
        const bitvector& freeBits = r.dcs();
        for (std::size_t w = 0; w < words; ++w) rescan[w] = freeBits.data()[w] & (w + 1 == words ? freeBits.lastWordMask() : ~0u);
        from = 0;
        at.suppliers.clear();
        at.supplied.clear();
        at.unscanned = false;
    } else {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < at.suppliers.size(); ++i) {
            const std::uint32_t f = at.suppliers[i];
            const std::uint32_t* mask = at.supplied.data() + i * words;
            if (((at.compatible[f / 64] >> (f % 64)) & 1u) == 0) {
                for (std::size_t w = 0; w < words; ++w) rescan[w] |= mask[w];
                from = std::min(from, f + 1);
                continue;
            }
            if (kept != i) {
                at.suppliers[kept] = f;
                std::copy(mask, mask + words, at.supplied.data() + kept * words);
            }
            ++kept;
        }
        at.suppliers.resize(kept);
        at.supplied.resize(kept * words);
    }
    if (from != noCube) {
        std::size_t left = 0;
        for (std::size_t w = 0; w < words; ++w) left += bitsSet(rescan[w]);
        const auto begin = std::lower_bound(at.compatibleWords.begin(), at.compatibleWords.end(), from / 64);
        for (auto j = begin; j != at.compatibleWords.end() && left != 0; ++j) {
            std::uint64_t cubes = at.compatible[*j];
            if (*j == from / 64) cubes &= ~std::uint64_t{0} << (from % 64);
            for (; cubes != 0 && left != 0; cubes &= cubes - 1) {
                const auto c = static_cast<std::uint32_t>(64 * std::size_t{*j} + static_cast<std::size_t>(std::countr_zero(cubes)));
                const std::uint32_t* cube = onPacked.data() + std::size_t{c} * onStride;
                std::uint32_t* mask = nullptr;
                for (std::size_t w = 0; w < words; ++w) {
                    const std::uint32_t fixed = rescan[w] & cube[w];
                    if (fixed == 0) continue;
                    if (mask == nullptr) {
                        at.suppliers.push_back(c);
                        at.supplied.resize(at.supplied.size() + words, 0);
                        mask = at.supplied.data() + at.supplied.size() - words;
                    }
                    mask[w] = fixed;
                    rescan[w] &= ~fixed;
                    left -= bitsSet(fixed);
                }
            }
        }
    }
    candidates.clear();
    for (std::size_t w = 0; w < words; ++w) {
        std::uint32_t found = 0;
        std::uint32_t ones = 0;
        for (std::size_t i = 0; i < at.suppliers.size(); ++i) {
            const std::uint32_t m = at.supplied[i * words + w];
            found |= m;
            ones |= m & onPacked[std::size_t{at.suppliers[i]} * onStride + words + w];
        }
        for (; found != 0; found &= found - 1) {
            const int bit = std::countr_zero(found);
            const auto n = static_cast<std::int32_t>(32 * w + static_cast<unsigned>(bit));
            candidates.push_back(((ones >> bit) & 1u) != 0 ? n + 1 : -(n + 1));
        }
    }
}

void CDSearch::FindPassing(std::size_t k) {
    Level& at = levels[k];
    passing.clear();
    unrefuted.clear();
    // A candidate can pass only when its separating literal has at least as
    // many cubes in the whole off-set as meet r (or, unlisted, as blocks meet r).
    const std::size_t meeting = at.listed ? at.meetingCount : at.liveWords;
    bool known = false;
    for (const std::int32_t c : candidates) {
        const std::size_t slot = separatingSlot(c);
        if (offSet->literalCount[slot] < meeting) continue;
        if (at.tested[slot] == 0)
            unrefuted.push_back(c);
        else
            known |= at.tested[slot] == 2;
    }
    if (!unrefuted.empty()) {
        for (const std::int32_t c : unrefuted) {
            at.tested[separatingSlot(c)] = 2;
            at.testedSlots.push_back(static_cast<std::uint32_t>(separatingSlot(c)));
        }
        const auto refutesAll = [&](std::uint32_t b, std::uint64_t meets) {
            std::erase_if(unrefuted, [&](std::int32_t c) {
                const std::size_t slot = separatingSlot(c);
                if ((meets & ~missedBy[(slot ^ 1) * blocks + b]) == 0) return false;
                at.tested[slot] = 1;
                return true;
            });
            return unrefuted.empty();
        };
        if (at.listed) {
            for (std::size_t i = 0; i < at.liveBlocks.size(); ++i)
                if (refutesAll(at.liveBlocks[i], at.liveBits[i])) break;
        } else {
            for (auto b = static_cast<std::uint32_t>(at.lo); b < at.hi; ++b)
                if (at.meets[b] != 0 && refutesAll(b, at.meets[b])) break;
        }
        known |= !unrefuted.empty();
    }
    if (!known) return;
    for (const std::int32_t c : candidates)
        if (at.tested[separatingSlot(c)] == 2) passing.push_back(c);
}

bool CDSearch::NarrowMeeting(std::size_t k, std::int32_t chosen) {
    Level& at = levels[k];
    Level& next = levels[k + 1];
    if (at.edge == chosen) return Implicant(next);
    at.edge = chosen;
    Renew(next);
    compatibleTop = std::min(compatibleTop, k);
    const std::size_t slot = separatingSlot(chosen);
    const std::uint64_t* missed = missedBy.data() + (slot ^ 1) * blocks;
    if (at.listed) {
        next.listed = true;
        next.liveBlocks.clear();
        next.liveBits.clear();
        next.meetingCount = 0;
        for (std::size_t i = 0; i < at.liveBlocks.size(); ++i) {
            const std::uint32_t b = at.liveBlocks[i];
            const std::uint64_t kept = at.liveBits[i] & ~missed[b];
            if (kept == 0) continue;
            next.liveBlocks.push_back(b);
            next.liveBits.push_back(kept);
            next.meetingCount += bitsSet(kept);
        }
        return next.meetingCount == 0;
    }
    next.listed = false;
    // Few cubes fix the input the other way (wide functions; the index lists
    // them): clear them one by one.
    next.meets.resize(blocks);
    next.lo = at.lo;
    next.hi = at.hi;
    if (offSet->literalCount[slot] < blocks / 4) {
        const std::uint32_t first = offSet->literalStart[slot];
        const std::uint32_t last = offSet->literalStart[slot + 1];
        std::copy(at.meets.begin() + static_cast<std::ptrdiff_t>(at.lo), at.meets.begin() + static_cast<std::ptrdiff_t>(at.hi),
                  next.meets.begin() + static_cast<std::ptrdiff_t>(at.lo));
        next.liveWords = at.liveWords;
        for (std::uint32_t n = first; n < last; ++n) {
            const std::uint32_t c = rankOf[offSet->byLiteral[n]];
            if (c / 64 < at.lo || c / 64 >= at.hi) continue;
            std::uint64_t& meets = next.meets[c / 64];
            const std::uint64_t bit = std::uint64_t{1} << (c % 64);
            if ((meets & bit) == 0) continue;
            meets &= ~bit;
            if (meets == 0) --next.liveWords;
        }
        return Implicant(next);
    }
    // One sweep over the blocks between the first and the last meeting r,
    // which the compiler vectorises: while most blocks meet r this costs
    // less than a list of them.
    const std::uint64_t* from = at.meets.data();
    std::uint64_t* to = next.meets.data();
    std::size_t live = 0;
    for (std::size_t b = at.lo; b < at.hi; ++b) {
        to[b] = from[b] & ~missed[b];
        live += to[b] != 0 ? 1 : 0;
    }
    next.liveWords = live;
    while (next.lo < next.hi && to[next.lo] == 0) ++next.lo;
    while (next.hi > next.lo && to[next.hi - 1] == 0) --next.hi;
    if (8 * live < blocks) {
        next.listed = true;
        next.liveBlocks.clear();
        next.liveBits.clear();
        next.meetingCount = 0;
        for (auto b = static_cast<std::uint32_t>(next.lo); b < next.hi; ++b) {
            if (to[b] == 0) continue;
            next.liveBlocks.push_back(b);
            next.liveBits.push_back(to[b]);
            next.meetingCount += bitsSet(to[b]);
        }
    }
    return Implicant(next);
}

void CDSearch::DropIncompatible(std::size_t k, std::int32_t chosen) {
    // Kept from an earlier implicant that fixed the same literals.
    if (compatibleTop > k) return;
    const Level& at = levels[k];
    Level& next = levels[k + 1];
    const std::uint32_t q = positionOf(chosen);
    const std::uint32_t v = chosen > 0 ? 1 : 0;
    const std::uint64_t* agreeing = withLiteral.data() + (2 * std::size_t{q} + v) * onWords;
    // The words off the list stay 0, so that a bit answers for a cube.
    if (next.compatible.size() != onWords)
        next.compatible.assign(onWords, 0);
    else
        for (const std::uint32_t j : next.compatibleWords) next.compatible[j] = 0;
    next.compatibleWords.clear();
    for (const std::uint32_t j : at.compatibleWords) {
        const std::uint64_t kept = at.compatible[j] & agreeing[j];
        if (kept == 0) continue;
        next.compatible[j] = kept;
        next.compatibleWords.push_back(j);
    }
    // The suppliers carry over but for the literal's input; those the
    // literal drops are replaced when the level is reached.
    const std::size_t words = onStride / 2;
    next.suppliers = at.suppliers;
    next.supplied = at.supplied;
    next.unscanned = false;
    for (std::size_t i = 0; i < next.suppliers.size(); ++i) next.supplied[i * words + q / 32] &= ~(std::uint32_t{1} << (q % 32));
    compatibleTop = k + 1;
}

void CDSearch::DropCovered(std::size_t k) {
    ScopeTimer timer(Timed::CubeContains);
    // A cube inside r has every literal of r, so it is still compatible.
    for (const std::uint32_t j : levels[k].compatibleWords) {
        for (std::uint64_t cubes = levels[k].compatible[j]; cubes != 0; cubes &= cubes - 1) {
            const int at = std::countr_zero(cubes);
            if (!r.containsRaw(*onCubes[64 * std::size_t{j} + static_cast<std::size_t>(at)])) continue;
            --uncoveredCount;
            const std::uint64_t bit = std::uint64_t{1} << at;
            if ((levels[0].compatible[j] &= ~bit) == 0) ++emptiedWords;
            for (std::size_t l = 1; l <= compatibleTop; ++l) levels[l].compatible[j] &= ~bit;
        }
    }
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
