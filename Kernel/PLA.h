// A multi-output two-level function: sizes, type, signal names and the
// ordered product terms, plus the per-output on-, dc- and off-sets computed on
// first demand and kept (see PLASets.cpp).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Kernel/Cube.h"
#include "Kernel/Profiling.h"
#include "Kernel/SoPLA.h"

namespace kaon {

// Which sets the terms of a PLA list: f the on-set ('1'), d the dc-set ('-'),
// r the off-set ('0').
struct PLAType {
    bool f = false;
    bool d = false;
    bool r = false;
    // The letters of the set flags in the order f, d, r.
    std::string toString() const;
    bool operator==(const PLAType&) const = default;
};

// 'f', 'd', 'r' set their flags; any other letter raises
// "Runtime error: unknown PLA type".
PLAType ParsePLAType(const std::string& s);

class PLA {
public:
    using TermList = std::list<Term>;  // positions stay valid under insertion and removal
    using iterator = TermList::iterator;
    using const_iterator = TermList::const_iterator;

    PLA() = default;
    PLA(std::uint32_t nInputs, std::uint32_t nOutputs, PLAType type);
    // Sizes, type and names of another PLA; no terms, no sets.
    static PLA HeaderOf(const PLA& other);
    PLA(const PLA& other);
    PLA& operator=(const PLA& other);
    PLA(PLA&&) noexcept = default;
    PLA& operator=(PLA&&) noexcept = default;

    void Clear();
    iterator AppendTerm(const Term& t);
    iterator DeleteTerm(iterator pos);
    // Moves the term at pos of other (of the same sizes) to the end of this
    // PLA, node and all, as AppendTerm would place a copy of it; other's
    // index is outdated.
    iterator TakeTerm(PLA& other, iterator pos);
    void Splice(PLA& other);
    void DeleteMarkedTerms();
    void BuildIndex();
    void DefaultNames();
    // Deletes every term that another term makes redundant, keeping the first
    // of two equal terms. Term b goes in favour of a only when a's cube
    // contains b's and a has b's value at every output where b is not '~', so
    // the function the terms describe never changes.
    void RemoveContainedTerms();

    const SoPLA& getOnSet(std::uint32_t i);
    const SoPLA& getDCSet(std::uint32_t i);
    const SoPLA& getOffSet(std::uint32_t i);
    // Frees the per-output cube lists for a phase that has copied what it
    // needs; the packed off-sets stay, and a later getter makes a list anew.
    void ReleaseSetLists();
    // Frees output i's on-set list where the type lists the on-set, so
    // that a later getter remakes it by a walk over the terms.
    void ReleaseListedOnSet(std::uint32_t i);

    void GenerateOnSet(std::uint32_t a);
    void GenerateOffSet(std::uint32_t a);
    void GenerateDCSet(std::uint32_t a);

    // The cube meets no off-set cube of output i.
    bool isImplicantNoOMCheck(const CubeStd& cube, std::uint32_t i);
    // The off-set of output i packed into one contiguous array for the
    // implicant tests: per cube, its care words (fixed literals, nothing past
    // the last input) followed by its value words, (nInputs + 31) / 32 each.
    // Walking it touches no list node and no heap block per cube. Built from
    // the off-set when first needed; the output number is not tested.
    struct PackedCover {
        bool built = false;
        std::size_t cubes = 0;
        std::vector<std::uint32_t> words;
        // The number of cubes fixing input p to value v, at literalCount[2 * p + v].
        std::vector<std::uint32_t> literalCount;
        // The cube numbers fixing input p to value v, at
        // byLiteral[literalStart[2 * p + v] .. literalStart[2 * p + v + 1]),
        // for the literals that at most listLimit() cubes fix; the others
        // list none. A longer list would cost more to walk than the clash
        // masks, and dense off-sets fix most literals in many cubes.
        std::vector<std::uint32_t> literalStart;
        std::vector<std::uint32_t> byLiteral;
        // Four cubes per block of 32.
        std::size_t listLimit() const noexcept { return 4 * ((cubes + 31) / 32); }
        // Per block of 32 cubes, per literal 2 * p + v: the cubes of the
        // block that fix input p to 1 - v, which a cube with that literal
        // misses. A cube misses the whole block when the union of these
        // over its literals holds every cube of the block.
        std::vector<std::uint32_t> clash;
    };
    const PackedCover& packedOffSet(std::uint32_t i);

    // isImplicantNoOMCheck of cube, which has '-' at input p, for a cube that
    // was an implicant of output i with p fixed to `was` (the caller knows
    // it): only the off-set cubes that fix p to the other value can meet the
    // wider cube, so only they are walked.
    bool staysImplicantRaised(const CubeStd& cube, std::uint32_t i, std::uint32_t p, bool was);
    // The same walk, giving the number (in packedOffSet(i)) of the first
    // off-set cube that meets the wider cube, or -1 when none does.
    std::int64_t meetingRaised(const CubeStd& cube, std::uint32_t i, std::uint32_t p, bool was);

    // Sets each undefined ('~') output value of t: '1' where t's cube is an
    // implicant of that output, '0' where it is not. Expects on-sets that
    // miss their off-sets, as every implicant generator has checked.
    void resolveUndefinedOutputs(Term& t);
    // The same, also giving for every output i it sets to '0' the number (in
    // packedOffSet(i)) of an off-set cube meeting t's cube in (*meeting)[i],
    // which has an entry per output.
    void resolveUndefinedOutputs(Term& t, std::vector<std::uint32_t>* meeting);
    // False for an OM value '0' at i, otherwise isImplicantNoOMCheck.
    bool isImplicant(const Term& t, std::uint32_t i);
    // isImplicantNoOMCheck for every output where t has '1'.
    bool isImplicant(const Term& t);
    // The first output, in increasing order, where t has '0' and its cube
    // passes isImplicantNoOMCheck; -1 when there is none.
    std::int64_t firstImplicantOfZeroOutput(const Term& t);
    // No off-set cube of any output meets an on-set cube of that output.
    bool isConsistent();

    std::uint64_t LiteralCount() const;
    std::uint64_t OutputCost() const;
    std::size_t size() const noexcept { return terms.size(); }

    TermList& Terms() noexcept { return terms; }
    const TermList& Terms() const noexcept { return terms; }
    // The term at position k of the index (valid after BuildIndex).
    Term& At(std::size_t k) { return *index[k]; }
    bool IndexValid() const noexcept { return indexValid; }

    std::uint32_t nInputs = 0;
    std::uint32_t nOutputs = 0;
    PLAType type;
    std::vector<std::string> inputNames;   // empty or one per input
    std::vector<std::string> outputNames;  // empty or one per output

private:
    // isImplicantNoOMCheck without a timer of its own: it credits the walk
    // to timer.
    bool missesOffSet(const CubeStd& cube, std::uint32_t i, ScopeTimer& timer);

    // The off-set of output i, generated on demand (no output number test).
    const SoPLA& offSetFor(std::uint32_t i);
    // The literals of cube (nInputs wide) into literalScratch, as slots 2 * p + v.
    void literalsOf(const CubeStd& cube);

    bool indexValid = false;
    TermList terms;
    std::vector<SoPLA> onSets, dcSets, offSets;  // empty, or one per output
    std::vector<iterator> index;
    std::vector<PackedCover> packedOff;  // one per output once any is built
    std::vector<std::uint32_t> literalScratch;  // a tested cube's literals, 2 * p + v
};

}  // namespace kaon
