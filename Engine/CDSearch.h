// CD-Search, the default implicant generator: covers the on-set of every
// output with implicants grown literal by literal from the universal cube,
// each literal taken from the on-set terms that are still uncovered.
#pragma once

#include <cstdint>
#include <vector>

#include "Kernel/PLA.h"

namespace kaon {

class CDSearch {
public:
    // source is read only; implicants are appended to pool.
    CDSearch(PLA& source, PLA& pool);

    // Appends implicants covering the on-set of every output, output 0 first.
    // Raises KaonException "CD-Search: on-set and off-set are not orthogonal"
    // when an on-set term meets the off-set of its output.
    void Run();

private:
    // The state of r after its first k literals, kept from one implicant to
    // the next: the next one that fixes the same k literals first starts
    // from it (see the .cpp).
    struct Level {
        // The literal fixed at this level on the way to the next one; 0 when
        // the next level holds no state.
        std::int32_t edge = 0;
        // The off-set cubes meeting r: while many do, a bit per cube over
        // every block; once few blocks are left, the list of those blocks
        // with their bits.
        bool listed = false;
        std::vector<std::uint64_t> meets;         // unlisted: per block of 64 cubes
        std::size_t liveWords = 0;                // unlisted: the blocks with a cube meeting r
        std::size_t lo = 0;                       // unlisted: no block before lo or from hi on
        std::size_t hi = 0;                       // meets r (their words are left as they were)
        std::vector<std::uint32_t> liveBlocks;    // listed: the blocks with a cube meeting r
        std::vector<std::uint64_t> liveBits;      // listed: their cubes meeting r
        std::size_t meetingCount = 0;             // listed: off-set cubes meeting r
        // Per separating slot of a candidate: 0 untested, 1 not an implicant,
        // 2 an implicant; and the slots set.
        std::vector<std::uint8_t> tested;
        std::vector<std::uint32_t> testedSlots;
        // The uncovered on-set cubes having every literal of r, and the words
        // holding one (increasing, some emptied since; the words off the
        // list are 0); kept on the levels up to compatibleTop.
        std::vector<std::uint64_t> compatible;
        std::vector<std::uint32_t> compatibleWords;
        // The candidates' suppliers: cubes, each with the free inputs (a
        // mask, a word per 32) it is the first compatible cube to fix, as
        // long as it is compatible. A free input in no mask is fixed by no
        // compatible cube. unscanned: every free input is still to look up.
        std::vector<std::uint32_t> suppliers;
        std::vector<std::uint32_t> supplied;
        bool unscanned = false;
    };

    void CoverOutput(std::uint32_t output);
    // Numbers the on-set cubes of the output, lists them by literal, all uncovered.
    void IndexOnSet();
    // Grows r into an implicant of output; appends the alternatives met on the
    // way. Gives the level whose compatible cubes hold those inside r.
    std::size_t Grow(std::uint32_t output);
    // Free positions of r at level k, each with the literal of the first
    // compatible cube fixed there.
    void CollectCandidates(std::size_t k);
    // Moves to level k + 1 the on-set side of fixing the chosen literal at level k.
    void DropIncompatible(std::size_t k, std::int32_t chosen);
    // Removes from the uncovered cubes those inside r, on every level kept.
    void DropCovered(std::size_t k);
    void SetCandidate(std::int32_t candidate);
    void ClearCandidate(std::int32_t candidate);
    void AppendImplicant(std::uint32_t output);
    // Numbers the output's off-set cubes in the order of the narrowing (see
    // the .cpp) and builds missedBy and rankOf.
    void IndexOffSet();
    // Builds missedBy and rankOf for the cubes in order.
    void IndexOffSetInOrder();
    // Level 0 with every off-set cube meeting the universal cube.
    void StartMeeting();
    static bool Implicant(const Level& at) { return at.listed ? at.meetingCount == 0 : at.liveWords == 0; }
    // Keeps in passing the candidates that make r an implicant at level k.
    // Untimed, as is NarrowMeeting: Grow times the two together.
    void FindPassing(std::size_t k);
    // Sets level k + 1 to the off-set cubes that still meet r once the chosen
    // literal is fixed at level k, unless it holds them already; true when
    // none is left, i.e. r is an implicant then.
    bool NarrowMeeting(std::size_t k, std::int32_t chosen);
    // The level's meeting state and answers are new: forget those after it.
    void Renew(Level& at);

    PLA& source;
    PLA& pool;
    // Scratch reused for every implicant, so growing one allocates nothing.
    // The on-set cubes of the output are numbered in list order; sets of them
    // are bits, 64 cubes a word, so that fixing a literal narrows 64 at once.
    std::vector<const CubeStd*> onCubes;        // the on-set of the output, in list order
    std::vector<std::uint32_t> onPacked;        // the same cubes packed (CubeStd::pack), read without a pointer chase
    std::size_t onStride = 0;                   // words per packed cube
    std::size_t onWords = 0;                    // words per set of on-set cubes
    std::vector<std::uint64_t> withLiteral;     // per literal slot 2 * p + v: the cubes fixing p to v
    std::size_t uncoveredCount = 0;             // the cubes of levels[0].compatible
    std::size_t emptiedWords = 0;               // words of levels[0].compatibleWords emptied since listed
    std::vector<Level> levels;                  // levels[k]: r with k literals
    std::size_t compatibleTop = 0;              // the deepest level whose on-set side is kept
    std::vector<std::uint32_t> rescan;          // scratch: per 32 inputs, those to look up again
    Term r;                                  // the growing cube
    std::vector<std::int32_t> candidates;    // +(n+1) for literal '1' at n, -(n+1) for '0'
    std::vector<std::int32_t> passing;       // the candidates that make r an implicant
    // The implicant test, kept incrementally: an off-set cube that misses r
    // misses every narrower cube, so r is an implicant exactly when no cube
    // is left meeting it.
    const PLA::PackedCover* offSet = nullptr;  // of the output being covered
    // offSet's clash masks by literal rather than by block, with the cubes
    // renumbered in the order of IndexOffSet; its literal index is read
    // through rankOf.
    std::size_t blocks = 0;                    // of 64 off-set cubes
    std::vector<std::uint64_t> missedBy;       // per literal 2 * p + v, per block: the cubes that literal misses
    std::vector<std::uint32_t> rankOf;         // per cube of offSet: its number here
    std::vector<std::uint32_t> order;          // scratch: number here -> cube of offSet
    std::vector<std::uint64_t> sortKey;        // scratch: per cube of offSet, its first 32 inputs as compared
    std::vector<std::int32_t> unrefuted;       // scratch: candidates no meeting cube has refuted yet
};

}  // namespace kaon
