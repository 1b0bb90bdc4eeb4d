// FC-Min, the second implicant generator: gathers terms of the function into
// groups that share outputs and turns each group into one implicant, the
// smallest cube containing the members, driving the outputs every member
// drives. The covered (term, output) pairs then leave a working copy of the
// function, until nothing is left to cover.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Kernel/PLA.h"

namespace kaon {

class FC_Min {
public:
    // source is read only; implicants are appended to fcOutput. Only whether
    // depthFactor is 0 matters: 0 makes every group a single term.
    FC_Min(PLA& source, PLA& fcOutput, std::int32_t depthFactor);

    // Appends implicants to fcOutput until every (term, output) pair of the
    // on-set is covered. Raises KaonException
    // "FC_Min: on-set and off-set are not orthogonal" when a term meets the
    // off-set of one of its own outputs.
    void Run();

    // Builds the implicant of the current group and appends it if it is an
    // implicant of every shared output; true when it appended.
    bool TryGroup();

private:
    using word = bitvector::word_type;

    // The outputs of a group, one plane per state: '1' every member drives
    // it, '0' some member is off or undefined there, '~' some member leaves
    // it open. Exactly one plane holds each output.
    struct Shared {
        std::vector<word> one, zero, undef;
        std::uint32_t needCount = 0;
        void reset(std::uint32_t outputs, word lastMask);
        // Takes in a new member; true when any output changed state.
        bool add(const Term& member);
    };

    void FillWork();
    void FormGroup();
    void Rescore();
    // The first non-member with the highest score, searched from position
    // from; terms.size() when no term drives a shared output.
    std::size_t BestFrom(std::size_t from, std::int32_t score) const;
    std::size_t Best() const;
    void SetToCubeOf(const Term& member);
    // Raises to '-' every literal of t that member disagrees with; the
    // raised positions go to widened.
    void WidenTo(const Term& member);
    bool IsImplicantOfShared(const Shared& s);
    void ThinGroup();
    void AppendImplicant();
    void ConsumeGroup();

    PLA& source;
    PLA& fcOutput;
    PLA work;
    std::int32_t depthFactor;

    // Scratch reused for every group, so forming one allocates nothing.
    std::uint32_t outWords = 0;
    word lastMask = 0;
    std::vector<Term*> terms;           // work in list order
    std::vector<std::int32_t> score;    // per term: m when it drives a shared output, else -1
    std::vector<char> inGroup;          // per term
    std::vector<std::size_t> group;     // positions in terms, in admission order
    std::vector<std::size_t> kept;      // the members that stay when a group is thinned
    struct Raised {
        std::uint32_t position;
        char was;
    };
    std::vector<Raised> widened;        // literals raised by the last WidenTo
    Shared shared, trial;
    std::string sharedOutputs;
    Term t;                             // the implicant being built
};

}  // namespace kaon
