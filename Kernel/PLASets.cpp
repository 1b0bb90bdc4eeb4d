// The per-output on-, off- and dc-sets of a PLA.
//
// A set that the type lists is collected from the terms; a missing one is the
// complement of the union of the listed ones. The three generators differ only
// in their names, flags and output value, so one routine serves them all.
#include <string>
#include <vector>

#include "Kernel/Complement.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLA.h"
#include "Kernel/Profiling.h"

namespace kaon {

namespace {

struct SetRule {
    const char* generator;   // the name that starts every message
    const char* wrongSize;   // the message for a stored sequence of the wrong length
    bool PLAType::*listed;   // the type flag that lists this set
    char value;              // the output value of its terms
    // The other two sets in union order.
    bool PLAType::*listedY;
    const SoPLA& (PLA::*getY)(std::uint32_t);
    bool PLAType::*listedZ;
    const SoPLA& (PLA::*getZ)(std::uint32_t);
};

const SetRule onSetRule{"PLA::GenerateOnSet", "Wrong on-set size", &PLAType::f, '1',
                        &PLAType::r, &PLA::getOffSet, &PLAType::d, &PLA::getDCSet};
const SetRule offSetRule{"PLA::GenerateOffSet", "Wrong off-set size", &PLAType::r, '0',
                         &PLAType::f, &PLA::getOnSet, &PLAType::d, &PLA::getDCSet};
const SetRule dcSetRule{"PLA::GenerateDCSet", "Wrong dc-set size", &PLAType::d, '-',
                        &PLAType::f, &PLA::getOnSet, &PLAType::r, &PLA::getOffSet};

[[noreturn]] void fail(const SetRule& rule, const char* what) {
    throw RuntimeException(std::string(rule.generator) + ": " + what);
}

void generate(PLA& pla, std::vector<SoPLA>& sets, std::uint32_t a, const SetRule& rule) {
    if (a >= pla.nOutputs) fail(rule, "Wrong output index");
    if (!sets.empty() && sets.size() != pla.nOutputs) fail(rule, rule.wrongSize);
    // A function of no inputs has a single minterm, which no cube of the
    // kernel can hold; an empty set would silently stand for "no minterm".
    if (pla.nInputs == 0) fail(rule, "No inputs");
    if (sets.empty()) sets.resize(pla.nOutputs);
    sets[a].Clear();
    sets[a].nInputs = pla.nInputs;

    const PLAType type = pla.type;
    if (type.*rule.listed) {
        for (const Term& t : pla.Terms())
            if (t.om(a) == rule.value) sets[a].AppendTerm(CubeStd::inputPartOf(t));
        return;
    }
    if (!(type.*rule.listedY) && !(type.*rule.listedZ)) fail(rule, "Cannot generate");
    // The complement of the union of the listed sets, Y's cubes first. The
    // stored sets go to the complement directly instead of being copied
    // into a union first.
    SoPLA K;
    if (!(type.*rule.listedZ))
        K = PLAComplement((pla.*rule.getY)(a));
    else if (!(type.*rule.listedY))
        K = PLAComplement((pla.*rule.getZ)(a));
    else
        K = PLAComplement((pla.*rule.getY)(a), (pla.*rule.getZ)(a));
    sets[a].Splice(K);
}

}  // namespace

PLAType ParsePLAType(const std::string& s) {
    PLAType type;
    for (char c : s) {
        switch (c) {
            case 'f': type.f = true; break;
            case 'd': type.d = true; break;
            case 'r': type.r = true; break;
            default: throw RuntimeException("Runtime error: unknown PLA type");
        }
    }
    return type;
}

void PLA::GenerateOnSet(std::uint32_t a) { generate(*this, onSets, a, onSetRule); }

void PLA::GenerateOffSet(std::uint32_t a) {
    ScopeTimer timer(Timed::GenerateOffSet);
    generate(*this, offSets, a, offSetRule);
}

void PLA::GenerateDCSet(std::uint32_t a) { generate(*this, dcSets, a, dcSetRule); }

}  // namespace kaon
