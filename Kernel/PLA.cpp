#include "Kernel/PLA.h"

#include "Kernel/Exceptions.h"
#include "Kernel/Profiling.h"

namespace kaon {

std::string PLAType::toString() const {
    std::string s;
    if (f) s += 'f';
    if (d) s += 'd';
    if (r) s += 'r';
    return s;
}

PLA::PLA(std::uint32_t inputs, std::uint32_t outputs, PLAType t) : nInputs(inputs), nOutputs(outputs), type(t) {}

PLA PLA::HeaderOf(const PLA& other) {
    PLA p(other.nInputs, other.nOutputs, other.type);
    p.inputNames = other.inputNames;
    p.outputNames = other.outputNames;
    return p;
}

PLA::PLA(const PLA& other)
    : nInputs(other.nInputs),
      nOutputs(other.nOutputs),
      type(other.type),
      inputNames(other.inputNames),
      outputNames(other.outputNames),
      terms(other.terms),
      onSets(other.onSets),
      dcSets(other.dcSets),
      offSets(other.offSets) {}

PLA& PLA::operator=(const PLA& other) {
    if (this != &other) {
        PLA copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void PLA::Clear() {
    terms.clear();
    onSets.clear();
    dcSets.clear();
    offSets.clear();
    index.clear();
    inputNames.clear();
    outputNames.clear();
    nInputs = 0;
    nOutputs = 0;
    indexValid = false;
}

PLA::iterator PLA::AppendTerm(const Term& t) {
    if (nInputs == 0 && nOutputs == 0) {
        nInputs = t.size();
        nOutputs = t.outputs();
    } else if (t.size() != nInputs || t.outputs() != nOutputs) {
        throw RuntimeException("PLA::AppendTerm: incompatible terms");
    }
    const auto pos = terms.insert(terms.end(), t);
    if (indexValid) {
        index.push_back(pos);
        pos->termIndex = static_cast<std::int32_t>(index.size() - 1);
    }
    return pos;
}

PLA::iterator PLA::DeleteTerm(iterator pos) {
    indexValid = false;
    return terms.erase(pos);
}

void PLA::Splice(PLA& other) {
    ScopeTimer timer(Timed::PLASplice);
    if (nInputs == 0 && nOutputs == 0) {
        nInputs = other.nInputs;
        nOutputs = other.nOutputs;
    } else if (nInputs != other.nInputs || nOutputs != other.nOutputs) {
        throw RuntimeException("PLA::Splice: incompatible PLAs");
    }
    if (&other != this) {
        const auto first = other.terms.begin();
        const bool any = first != other.terms.end();
        terms.splice(terms.end(), other.terms);
        if (indexValid && any) {
            // The moved terms keep their nodes: walk from the first moved one.
            for (auto it = first; it != terms.end(); ++it) {
                it->termIndex = static_cast<std::int32_t>(index.size());
                index.push_back(it);
            }
        }
    }
    other.indexValid = false;
}

void PLA::DeleteMarkedTerms() {
    for (auto it = terms.begin(); it != terms.end();) it = it->mark ? DeleteTerm(it) : std::next(it);
}

void PLA::BuildIndex() {
    if (indexValid) return;
    index.clear();
    index.reserve(terms.size());
    for (auto it = terms.begin(); it != terms.end(); ++it) {
        it->termIndex = static_cast<std::int32_t>(index.size());
        index.push_back(it);
    }
    indexValid = true;
}

void PLA::DefaultNames() {
    if (inputNames.empty())
        for (std::uint32_t i = 0; i < nInputs; ++i) inputNames.push_back("x" + std::to_string(i));
    if (outputNames.empty())
        for (std::uint32_t i = 0; i < nOutputs; ++i) outputNames.push_back("y" + std::to_string(i));
}

namespace {

// b adds nothing to the function that a does not already say.
bool makesRedundant(const Term& a, const Term& b) {
    const std::uint32_t m = a.outputs();
    for (std::uint32_t i = 0; i < m; ++i)
        if (b.om(i) != '~' && a.om(i) != b.om(i)) return false;
    return a.contains(static_cast<const CubeStd&>(b));
}

}  // namespace

void PLA::RemoveContainedTerms() {
    if (terms.size() < 2) return;
    for (auto a = terms.begin(); a != terms.end();) {
        bool aDeleted = false;
        for (auto b = std::next(a); b != terms.end();) {
            if (makesRedundant(*a, *b)) {
                b = DeleteTerm(b);
            } else if (makesRedundant(*b, *a)) {
                a = DeleteTerm(a);
                aDeleted = true;
                break;
            } else {
                ++b;
            }
        }
        if (!aDeleted) ++a;
    }
}

const SoPLA& PLA::getOnSet(std::uint32_t i) {
    if (i >= nOutputs) throw RuntimeException("PLA::getOnSet: Wrong output index");
    if (onSets.size() <= i || onSets[i].empty()) GenerateOnSet(i);
    return onSets[i];
}

const SoPLA& PLA::getDCSet(std::uint32_t i) {
    if (i >= nOutputs) throw RuntimeException("PLA::getDCSet: Wrong output index");
    if (dcSets.size() <= i || dcSets[i].empty()) GenerateDCSet(i);
    return dcSets[i];
}

const SoPLA& PLA::getOffSet(std::uint32_t i) {
    if (i >= nOutputs) throw RuntimeException("PLA::getOffSet: Wrong output index");
    return offSetFor(i);
}

const SoPLA& PLA::offSetFor(std::uint32_t i) {
    if (offSets.size() <= i || offSets[i].empty()) GenerateOffSet(i);
    return offSets[i];
}

bool PLA::isImplicantNoOMCheck(const CubeStd& cube, std::uint32_t i) {
    ScopeTimer timer(Timed::IsImplicantNoOMCheck);
    if (cube.size() != nInputs)
        throw RuntimeException("PLA::isImplicantNoOMCheck: Comparing terms of different sizes");
    const SoPLA& off = offSetFor(i);
    if (off.empty()) return true;
    // One timer for the whole walk: the walk does nothing but intersection
    // tests, and a timer per test would cost more than the tests themselves.
    ScopeTimer walk(Timed::CubeIntersects);
    for (const CubeStd& c : off)
        if (cube.intersectsRaw(c)) return false;
    return true;
}

bool PLA::isImplicant(const Term& t, std::uint32_t i) {
    ScopeTimer timer(Timed::IsImplicant);
    if (t.isOM_0(i)) return false;
    return isImplicantNoOMCheck(t, i);
}

bool PLA::isImplicant(const Term& t) {
    ScopeTimer timer(Timed::IsImplicant);
    for (std::uint32_t i = 0; i < nOutputs; ++i)
        if (t.isOM_1(i) && !isImplicantNoOMCheck(t, i)) return false;
    return true;
}

bool PLA::isConsistent() {
    for (std::uint32_t i = 0; i < nOutputs; ++i) {
        const SoPLA& on = getOnSet(i);
        const SoPLA& off = getOffSet(i);
        for (const CubeStd& a : on)
            for (const CubeStd& b : off)
                if (a.intersects(b)) return false;
    }
    return true;
}

std::uint64_t PLA::LiteralCount() const {
    std::uint64_t count = 0;
    for (const Term& t : terms) count += nInputs - static_cast<std::uint32_t>(t.countDc());
    return count;
}

std::uint64_t PLA::OutputCost() const {
    std::uint64_t cost = 0;
    for (const Term& t : terms)
        for (std::uint32_t i = 0; i < t.outputs(); ++i) cost += t.om(i) == '1';
    return cost;
}

}  // namespace kaon
