// Implicant expansion: widens terms by raising fixed input literals to '-'
// while they stay implicants, so that fewer, larger terms can cover the
// function later.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/TermSet.h"
#include "Kernel/PLA.h"
#include "Kernel/RecentCubes.h"

namespace kaon {

class ImplicantExpansion {
public:
    // 1 fast, 2 multiple, 3 exhaustive, 4 scatter; any other method does nothing.
    ImplicantExpansion(PLA& source, PLA& target, std::int32_t method);

    void Run();

    // Per output, one widened copy per term, appended after the walk and
    // walked for the later outputs; a copy equal to a held term is not appended.
    void ExpandFast();
    // Per output, one copy per successful removal, each wider than the last,
    // expanded again in turn; a copy equal to a held term is not appended.
    void ExpandMultiple();
    // Per output, one copy per single removable literal, expanded again in
    // turn; a copy equal to a held term is not appended.
    void ExpandExhaustive();
    // Every term widened in place as far as all its '1' outputs allow.
    void ExpandScatter();

private:
    enum class Copies { AfterWalk, EachWidening, EachLiteral };
    void ExpandCopies(Copies copies);
    // Raises the literal at p of work to '-' and keeps it only if work stays
    // an implicant of output.
    bool TryRemove(std::uint32_t p, std::uint32_t output);
    // Whether work, an implicant of output before its literal at p (of value
    // `was`) was raised, still is one.
    bool StaysImplicant(std::uint32_t p, bool was, std::uint32_t output);
    // Turns off every other '1' output that work no longer implements.
    void CorrectOtherOutputs(std::uint32_t output);
    // Starts the walk of another output: no known implicants, no witnesses.
    void ForgetOutput();

    PLA& source;
    PLA& target;
    std::int32_t expansionMethod;
    Term work;      // the copy being widened, reused for every term
    // work is an implicant of the output being walked: a raise then needs
    // only the off-set cubes that the raised literal kept apart.
    bool workImplies = false;
    TermSet held;   // the target's terms, during a copy-based walk
    // Widened copies of the walked output: a raise that leaves work inside
    // the one containing the term being widened keeps it an implicant.
    RecentCubes guides{128};
    bool guided = false;  // the front guide contains the term being widened
    // Per literal slot 2 * p + v, the latest off-set cubes (of the walked
    // output) that met a copy raised at p from value v, tried before the walk.
    std::vector<std::uint32_t> witnesses;
};

}  // namespace kaon
