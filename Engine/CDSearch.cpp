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
// per cube in blocks of 32: r with one more literal is an implicant exactly
// when every meeting cube fixes that input to the other value, which the
// off-set's clash masks (per block and literal, the cubes that literal
// separates) answer for 32 cubes at a time; a candidate fails at the first
// block with a meeting cube it does not separate, so most tests end at once.
// Fixing a literal clears the cubes it separates, through the same masks
// over the blocks still meeting r, or through the off-set's index by literal
// when fewer cubes are listed there than blocks are left (wide functions,
// whose off-set cubes fix few of many inputs). A candidate whose separating
// literal is fixed in fewer off-set cubes than meet r cannot pass, and when
// that rules out every candidate no block is read. The answers are those of
// the full off-set walk; the walk's timers are credited as before.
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
    while (uncoveredCount != 0) {
        while (uncoveredBits[firstUncovered] == 0) ++firstUncovered;
        compatibleWords.clear();
        for (std::size_t j = firstUncovered; j < onWords; ++j) {
            compatibleBits[j] = uncoveredBits[j];
            if (compatibleBits[j] != 0) compatibleWords.push_back(static_cast<std::uint32_t>(j));
        }
        StartMeeting();
        for (std::uint32_t p = 0; p < r.size(); ++p)
            if (r.lit(p) != '-') r.setLit_dc(p);
        Grow(output);
        AppendImplicant(output);
        DropCovered();
    }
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
    uncoveredBits.assign(onWords, ~std::uint64_t{0});
    if (n % 64 != 0) uncoveredBits.back() = (std::uint64_t{1} << (n % 64)) - 1;
    uncoveredCount = n;
    firstUncovered = 0;
    compatibleBits.assign(onWords, 0);
}

void CDSearch::Grow(std::uint32_t output) {
    enum class Outcome { Untested, NotYet, Reached };
    for (;;) {
        CollectCandidates();
        if (candidates.empty()) {
            // Every compatible cube equals r now. That is fine when r is an
            // implicant already (a universal on-set cube and an empty
            // off-set); otherwise an on-set cube meets the off-set.
            if (Implicant()) return;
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
                FindPassing();
                if (passing.empty()) {
                    outcome = Outcome::NotYet;
                } else {
                    candidates.swap(passing);
                    outcome = Outcome::Reached;
                }
            }
            if (outcome != Outcome::Reached) implicantNow = NarrowMeeting(candidates.front());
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
        if (implicantNow && outcome == Outcome::Untested) return;
        DropIncompatible(positionOf(chosen));
    }
}

void CDSearch::IndexOffSet() {
    const std::size_t w = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    const std::uint32_t* words = offSet->words.data();
    order.resize(offSet->cubes);
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    // Lexicographic over the inputs in increasing order, '0' before '1'
    // before '-' at the first input where two cubes differ: Grow fixes
    // literals in increasing input order, so the cubes a literal separates
    // lie together and whole blocks stop meeting r sooner.
    const auto code = [&](const std::uint32_t* c, std::size_t j, std::uint32_t bit) {
        return (c[j] & bit) == 0 ? 2u : (c[w + j] & bit) != 0 ? 1u : 0u;
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t* ca = words + 2 * w * a;
        const std::uint32_t* cb = words + 2 * w * b;
        for (std::size_t j = 0; j < w; ++j) {
            const std::uint32_t differ = (ca[j] ^ cb[j]) | (ca[j] & cb[j] & (ca[w + j] ^ cb[w + j]));
            if (differ == 0) continue;
            const std::uint32_t bit = differ & (~differ + 1);
            return code(ca, j, bit) < code(cb, j, bit);
        }
        return a < b;
    });
    const std::size_t slots = 2 * static_cast<std::size_t>(source.nInputs);
    blocks = (offSet->cubes + 31) / 32;
    missedBy.assign(blocks * slots, 0);
    byLiteral.resize(offSet->byLiteral.size());
    fillAt.assign(offSet->literalStart.begin(), offSet->literalStart.end() - 1);
    for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
        const std::uint32_t* cube = words + 2 * w * order[rank];
        for (std::size_t j = 0; j < w; ++j)
            for (std::uint32_t care = cube[j]; care != 0; care &= care - 1) {
                const auto at = static_cast<std::size_t>(std::countr_zero(care));
                const std::size_t slot = 2 * (32 * j + at) + ((cube[w + j] >> at) & 1u);
                byLiteral[fillAt[slot]++] = rank;
                missedBy[(slot ^ 1) * blocks + rank / 32] |= std::uint32_t{1} << (rank % 32);
            }
    }
}

void CDSearch::StartMeeting() {
    meetingBits.assign(blocks, ~std::uint32_t{0});
    if (blocks != 0) meetingBits.back() = bitvector::maskFor(static_cast<std::uint32_t>(offSet->cubes));
    listed = false;
    liveWords = blocks;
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
        const std::size_t half = onStride / 2;
        for (const std::uint32_t j : compatibleWords) {
            for (std::uint64_t cubes = compatibleBits[j]; cubes != 0 && open != 0; cubes &= cubes - 1) {
                const std::uint32_t* c =
                    onPacked.data() + (64 * std::size_t{j} + static_cast<std::size_t>(std::countr_zero(cubes))) * onStride;
                const word fixed = open & c[w];
                ones |= fixed & c[half + w];
                found |= fixed;
                open &= ~fixed;
            }
            if (open == 0) break;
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
    passing.clear();
    unrefuted.clear();
    // A candidate can pass only when its separating literal has at least as
    // many cubes in the whole off-set as meet r (or, unlisted, as blocks meet r).
    const std::size_t meeting = listed ? meetingCount : liveWords;
    for (const std::int32_t c : candidates) {
        const std::size_t slot = separatingSlot(c);
        if (offSet->literalStart[slot + 1] - offSet->literalStart[slot] >= meeting) unrefuted.push_back(c);
    }
    if (unrefuted.empty()) return;
    const auto refutesAll = [&](std::uint32_t b) {
        const std::uint32_t meets = meetingBits[b];
        if (meets == 0) return false;
        std::erase_if(unrefuted, [&](std::int32_t c) { return (meets & ~missedBy[(separatingSlot(c) ^ 1) * blocks + b]) != 0; });
        return unrefuted.empty();
    };
    if (listed) {
        for (const std::uint32_t b : liveBlocks)
            if (refutesAll(b)) return;
    } else {
        for (std::uint32_t b = 0; b < blocks; ++b)
            if (refutesAll(b)) return;
    }
    passing.swap(unrefuted);
}

bool CDSearch::NarrowMeeting(std::int32_t chosen) {
    const std::size_t slot = separatingSlot(chosen);
    const std::uint32_t first = offSet->literalStart[slot];
    const std::uint32_t last = offSet->literalStart[slot + 1];
    // Few cubes fix the input the other way (wide functions): clear them one by one.
    if (last - first < (listed ? liveBlocks.size() : blocks / 8)) {
        for (std::uint32_t n = first; n < last; ++n) {
            const std::uint32_t k = byLiteral[n];
            std::uint32_t& meets = meetingBits[k / 32];
            const std::uint32_t bit = std::uint32_t{1} << (k % 32);
            if ((meets & bit) == 0) continue;
            meets &= ~bit;
            if (listed) --meetingCount;
            else if (meets == 0) --liveWords;
        }
        return Implicant();
    }
    // An empty off-set has no masks to point into.
    if (blocks == 0) return true;
    const std::uint32_t* missed = missedBy.data() + (slot ^ 1) * blocks;
    if (listed) {
        std::erase_if(liveBlocks, [&](std::uint32_t b) {
            std::uint32_t& meets = meetingBits[b];
            const std::uint32_t kept = meets & ~missed[b];
            if (kept == meets) return false;
            meetingCount -= bitsSet(meets ^ kept);
            meets = kept;
            return kept == 0;
        });
        return meetingCount == 0;
    }
    // One sweep over every block, which the compiler vectorises: while most
    // blocks meet r this costs less than a list of them.
    std::uint32_t* meets = meetingBits.data();
    std::size_t live = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        meets[b] &= ~missed[b];
        live += meets[b] != 0 ? 1 : 0;
    }
    liveWords = live;
    if (8 * live < blocks) {
        liveBlocks.clear();
        meetingCount = 0;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            if (meets[b] == 0) continue;
            liveBlocks.push_back(b);
            meetingCount += bitsSet(meets[b]);
        }
        listed = true;
    }
    return Implicant();
}

void CDSearch::DropIncompatible(std::uint32_t position) {
    const std::size_t slot = 2 * static_cast<std::size_t>(position) + (r.lit(position) == '1' ? 1 : 0);
    const std::uint64_t* agreeing = withLiteral.data() + slot * onWords;
    std::erase_if(compatibleWords, [&](std::uint32_t j) { return (compatibleBits[j] &= agreeing[j]) == 0; });
}

void CDSearch::DropCovered() {
    ScopeTimer timer(Timed::CubeContains);
    // A cube inside r has every literal of r, so it is still compatible.
    for (const std::uint32_t j : compatibleWords) {
        for (std::uint64_t cubes = compatibleBits[j]; cubes != 0; cubes &= cubes - 1) {
            const int at = std::countr_zero(cubes);
            if (!r.containsRaw(*onCubes[64 * std::size_t{j} + static_cast<std::size_t>(at)])) continue;
            uncoveredBits[j] &= ~(std::uint64_t{1} << at);
            --uncoveredCount;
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
