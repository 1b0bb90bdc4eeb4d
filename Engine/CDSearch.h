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
    void CoverOutput(std::uint32_t output);
    // Numbers the on-set cubes of the output, lists them by literal, all uncovered.
    void IndexOnSet();
    // Grows r into an implicant of output; appends the alternatives met on the way.
    void Grow(std::uint32_t output);
    // Free positions of r, each with the literal of the first compatible term fixed there.
    void CollectCandidates();
    void DropIncompatible(std::uint32_t position);
    void DropCovered();
    void SetCandidate(std::int32_t candidate);
    void ClearCandidate(std::int32_t candidate);
    void AppendImplicant(std::uint32_t output);
    // Builds missedBy and byLiteral for the output's off-set, its cubes in
    // the order of the narrowing (see the .cpp).
    void IndexOffSet();
    // Counts every off-set cube as meeting the universal cube.
    void StartMeeting();
    // No off-set cube meets r.
    bool Implicant() const { return listed ? meetingCount == 0 : liveWords == 0; }
    // Keeps in passing the candidates that make r an implicant. Untimed, as
    // is NarrowMeeting: Grow times the two together.
    void FindPassing();
    // Drops the off-set cubes that the chosen literal separates from r;
    // true when none is left, i.e. r is an implicant now.
    bool NarrowMeeting(std::int32_t chosen);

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
    std::vector<std::uint64_t> uncoveredBits;   // the cubes not yet covered
    std::size_t uncoveredCount = 0;
    std::size_t firstUncovered = 0;             // no uncovered cube lies in an earlier word
    std::vector<std::uint64_t> compatibleBits;  // uncovered cubes agreeing with every literal of r
    std::vector<std::uint32_t> compatibleWords; // the words holding one, increasing (some emptied since)
    Term r;                                  // the growing cube
    std::vector<std::int32_t> candidates;    // +(n+1) for literal '1' at n, -(n+1) for '0'
    std::vector<std::int32_t> passing;       // the candidates that make r an implicant
    // The implicant test, kept incrementally: an off-set cube that misses r
    // misses every narrower cube, so r is an implicant exactly when no cube
    // is left meeting it.
    const PLA::PackedCover* offSet = nullptr;  // of the output being covered
    // offSet's clash masks by literal rather than by block, and its literal
    // index, with the cubes renumbered in the order of IndexOffSet;
    // literalStart is offSet's, as the counts are the same.
    std::size_t blocks = 0;                    // of 32 off-set cubes
    std::vector<std::uint32_t> missedBy;       // per literal 2 * p + v, per block: the cubes that literal misses
    std::vector<std::uint32_t> byLiteral;
    std::vector<std::uint32_t> order;          // scratch: rank -> cube number in offSet
    std::vector<std::uint32_t> fillAt;         // scratch: where byLiteral's next cube of each slot goes
    // While many cubes meet r, every block is narrowed in one sweep and only
    // the blocks still meeting r are counted; once few are left they are
    // listed, and counted cube by cube.
    std::vector<std::uint32_t> meetingBits;    // per block of 32 off-set cubes: those meeting r
    bool listed = false;
    std::size_t liveWords = 0;                 // unlisted: the blocks with a cube meeting r
    std::vector<std::uint32_t> liveBlocks;     // listed: the blocks with a cube meeting r, and some emptied since
    std::size_t meetingCount = 0;              // listed: off-set cubes meeting r
    std::vector<std::int32_t> unrefuted;       // scratch: candidates no meeting cube has refuted yet
};

}  // namespace kaon
