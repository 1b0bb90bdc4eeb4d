#include "Kernel/PLA.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "Kernel/Exceptions.h"
#include "Kernel/PackedCube.h"
#include "Kernel/Profiling.h"
#include "Kernel/WordKeyTable.h"

namespace kaon {

namespace {

// A term's index number is a working field of fewer than 2^30 values.
void numberTerm(Term& term, std::size_t k) {
    if (k >= (std::size_t{1} << 30)) throw RuntimeException("PLA: Not enough memory");
    term.setTermIndex(k);
}

}  // namespace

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
      offSets(other.offSets),
      packedOff(other.packedOff) {}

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
    packedOff.clear();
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
        numberTerm(*pos, index.size() - 1);
    }
    return pos;
}

PLA::iterator PLA::TakeTerm(PLA& other, iterator pos) {
    if (&other == this) throw RuntimeException("PLA::TakeTerm: a term of the same PLA");
    if (nInputs == 0 && nOutputs == 0) {
        nInputs = pos->size();
        nOutputs = pos->outputs();
    } else if (pos->size() != nInputs || pos->outputs() != nOutputs) {
        throw RuntimeException("PLA::TakeTerm: incompatible terms");
    }
    terms.splice(terms.end(), other.terms, pos);
    other.indexValid = false;
    if (indexValid) {
        index.push_back(pos);
        numberTerm(*pos, index.size() - 1);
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
                numberTerm(*it, index.size());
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
        numberTerm(*it, index.size());
        index.push_back(it);
    }
    indexValid = true;
}

namespace {

// Appends prefix + number, built by append: GCC 12 misreports the
// concatenation operator's copy under -O2 (-Wrestrict).
void appendNumbered(std::vector<std::string>& names, char prefix, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name(1, prefix);
        name.append(std::to_string(i));
        names.push_back(std::move(name));
    }
}

}  // namespace

void PLA::DefaultNames() {
    if (inputNames.empty()) appendNumbered(inputNames, 'x', nInputs);
    if (outputNames.empty()) appendNumbered(outputNames, 'y', nOutputs);
}

namespace {

// Wherever b's output is not '~' (value and dc both set) a has the same value
// and dc bits: what b says about the outputs, a says too.
bool outputsAgree(const Term& a, const Term& b) {
    using word = bitvector::word_type;
    const std::size_t words = a.omValues().wordCount();
    const word* av = a.omValues().data();
    const word* ad = a.omDCs().data();
    const word* bv = b.omValues().data();
    const word* bd = b.omDCs().data();
    for (std::size_t w = 0; w < words; ++w) {
        word differ = ~(bv[w] & bd[w]) & ((av[w] ^ bv[w]) | (ad[w] ^ bd[w]));
        if (w + 1 == words) differ &= a.omValues().lastWordMask();
        if (differ != 0) return false;
    }
    return true;
}

// Calls visit(i) for each output i whose bit is set in
// pick(value word, dc word) of t's output planes, in increasing order, until
// visit returns true; says whether it did.
template <class Pick, class Visit>
bool findOutput(const Term& t, Pick pick, Visit visit) {
    const std::size_t words = t.omValues().wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        std::uint32_t bits = pick(t.omValues().data()[w], t.omDCs().data()[w]);
        if (w + 1 == words) bits &= t.omValues().lastWordMask();
        for (; bits != 0; bits &= bits - 1)
            if (visit(static_cast<std::uint32_t>(w * 32 + static_cast<unsigned>(std::countr_zero(bits))))) return true;
    }
    return false;
}

// Output planes: '1' is value without dc, '0' neither.
std::uint32_t onesOf(std::uint32_t value, std::uint32_t dc) { return value & ~dc; }
std::uint32_t zerosOf(std::uint32_t value, std::uint32_t dc) { return ~(value | dc); }

// Writes the plane as words words, those past its end and its bits past the
// last one cleared, so that equal planes write equal words; returns the end.
std::uint32_t* putPlane(const bitvector& v, std::size_t words, std::uint32_t* out) noexcept {
    const std::size_t n = v.wordCount();
    for (std::size_t w = 0; w < words; ++w) out[w] = w >= n ? 0 : w + 1 == n ? v.data()[w] & v.lastWordMask() : v.data()[w];
    return out + words;
}

}  // namespace

void PLA::RemoveContainedTerms() {
    if (terms.size() < 2) return;
    ScopeTimer timer(Timed::CubeContains);
    // The pairwise walk keeps one term of each class of equal terms, the
    // first, and the later copies add nothing to which others stay. Dropping
    // them first by hashing gives the same survivors in the same order, and
    // an expanded pool is mostly copies. The table numbers the terms kept and
    // reaches their rows through term: a copy of the rows would cost more.
    std::vector<Term*> term;
    term.reserve(terms.size());
    for (Term& t : terms) term.push_back(&t);
    {
        // At most three quarters full: the table comes on top of the pool.
        std::vector<std::uint32_t> slots(std::bit_ceil(term.size() + term.size() / 3 + 1), 0);
        const std::size_t mask = slots.size() - 1;
        std::size_t kept = 0;
        auto it = terms.begin();
        for (std::size_t k = 0; k < term.size(); ++k) {
            std::size_t at = static_cast<std::size_t>(term[k]->rowsHash()) & mask;
            while (slots[at] != 0 && !term[slots[at] - 1]->sameRows(*term[k])) at = (at + 1) & mask;
            if (slots[at] != 0) {
                it = DeleteTerm(it);
                continue;
            }
            term[kept] = term[k];
            slots[at] = static_cast<std::uint32_t>(++kept);
            ++it;
        }
        term.resize(kept);
    }

    // Among distinct terms "makes redundant" is a strict partial order, and
    // the pairwise walk (each term against every later one, the redundant
    // one of a pair deleted) keeps exactly its maximal terms: every survivor
    // pair was compared, and a maximal term is never deleted. So a term goes
    // when any other term makes it redundant, whichever is found first: a
    // term without '~' outputs one with the same output row and more '-'
    // inputs; a term with '~' outputs any other with at least as many.
    const std::size_t n = terms.size();
    const std::size_t w = (static_cast<std::size_t>(nInputs) + 31) / 32;
    const bool sameWidth = std::all_of(term.begin(), term.end(), [&](const Term* t) { return t->size() == nInputs; });
    std::vector<std::uint32_t> packed(sameWidth ? 2 * w * n : 0);
    std::vector<std::int32_t> dcs(n);
    std::vector<std::uint8_t> open(n, 0);
    std::vector<std::uint32_t> group(n);
    // Output rows as keys: the planes' words, their width ahead should widths differ.
    std::size_t outWords = 0;
    bool sameOutputs = true;
    for (const Term* t : term) {
        outWords = std::max(outWords, t->omValues().wordCount());
        sameOutputs = sameOutputs && t->outputs() == nOutputs;
    }
    const std::size_t sizeWords = sameOutputs ? 0 : 1;
    std::size_t groupCount = 0;
    {
        std::vector<std::uint32_t> row(sizeWords + 2 * outWords);
        WordKeyTable groupOf;
        groupOf.Reset(row.size());
        for (std::size_t k = 0; k < n; ++k) {
            const Term& t = *term[k];
            if (sameWidth) t.pack(packed.data() + 2 * w * k);
            dcs[k] = t.countDc();
            if (!sameOutputs) row[0] = t.outputs();
            std::uint32_t* values = row.data() + sizeWords;
            std::uint32_t* dcsAt = putPlane(t.omValues(), outWords, values);
            putPlane(t.omDCs(), outWords, dcsAt);
            // '~' is value and dc both set.
            open[k] = 0;
            for (std::size_t j = 0; j < outWords; ++j) open[k] |= (values[j] & dcsAt[j]) != 0;
            group[k] = static_cast<std::uint32_t>(groupOf.Insert(row.data()).first);
        }
        groupCount = groupOf.size();
    }
    // The terms are filed by their values at a few inputs, those fixed in
    // most terms, a base-3 digit each (0, 1, 2 for '-'). A container has
    // '-' or the contained term's value at each of them, so a term is tested
    // only against the buckets of such keys: for random cubes a small share
    // of all terms, where a walk over every term made the pass quadratic.
    std::vector<std::uint32_t> keyInput;
    if (sameWidth) {
        std::vector<std::size_t> ones(nInputs, 0), zeros(nInputs, 0);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t* care = packed.data() + 2 * w * k;
            for (std::size_t j = 0; j < w; ++j)
                for (std::uint32_t bits = care[j]; bits != 0; bits &= bits - 1) {
                    const auto at = static_cast<unsigned>(std::countr_zero(bits));
                    ++((care[w + j] >> at) & 1u ? ones : zeros)[32 * j + at];
                }
        }
        // The share of pairs whose digits could be those of a container and
        // a contained term, were the inputs independent: '-' in the container
        // (pd) or the same value (p0^2 + p1^2). Scaled by n^2.
        std::vector<double> share(nInputs);
        for (std::uint32_t p = 0; p < nInputs; ++p) {
            const double z = static_cast<double>(zeros[p]), o = static_cast<double>(ones[p]);
            share[p] = static_cast<double>(n) * (static_cast<double>(n) - z - o) + z * z + o * o;
        }
        std::vector<std::uint32_t> byCount(nInputs);
        for (std::uint32_t p = 0; p < nInputs; ++p) byCount[p] = p;
        std::stable_sort(byCount.begin(), byCount.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return share[x] < share[y]; });
        // Up to about two buckets per term.
        for (std::size_t buckets = 3; keyInput.size() < nInputs && buckets <= 2 * n; buckets *= 3)
            keyInput.push_back(byCount[keyInput.size()]);
    }
    // Digit d of a key weighs power[d].
    std::vector<std::uint32_t> power(keyInput.size() + 1, 1);
    for (std::size_t d = 0; d < keyInput.size(); ++d) power[d + 1] = 3 * power[d];
    const std::size_t bucketCount = power.back();
    const auto digit = [&](std::size_t k, std::uint32_t p) -> std::uint32_t {
        const std::uint32_t* c = packed.data() + 2 * w * k;
        const std::uint32_t bit = std::uint32_t{1} << (p % 32);
        return (c[p / 32] & bit) == 0 ? 2u : (c[w + p / 32] & bit) != 0 ? 1u : 0u;
    };
    std::vector<std::uint32_t> key(n, 0);
    std::vector<std::uint32_t> bucketStart(bucketCount + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t d = keyInput.size(); d-- > 0;) key[k] = 3 * key[k] + digit(k, keyInput[d]);
        ++bucketStart[key[k] + 1];
    }
    for (std::size_t b = 0; b < bucketCount; ++b) bucketStart[b + 1] += bucketStart[b];
    // Within a bucket by output row, then by falling '-' count: a term reads
    // only the runs of rows that agree with its own, and of each run only the
    // terms with at least its '-' count.
    std::vector<std::uint32_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return group[x] != group[y] ? group[x] < group[y] : dcs[x] > dcs[y];
    });
    // The filed terms side by side in bucket order, so that a bucket is read
    // in one sweep: their numbers, rows, '-' counts, cubes, and where the run
    // of their row in their bucket ends.
    std::vector<std::uint32_t> filed(n), filedGroup(n), runEnd(n);
    std::vector<std::int32_t> filedDcs(n);
    std::vector<std::uint32_t> filedCube(packed.size());
    {
        std::vector<std::uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
        for (const std::uint32_t k : order) {
            const std::uint32_t at = next[key[k]]++;
            filed[at] = k;
            filedGroup[at] = group[k];
            filedDcs[at] = dcs[k];
            if (sameWidth) std::copy_n(packed.data() + 2 * w * k, 2 * w, filedCube.data() + 2 * w * at);
        }
        for (std::size_t bucket = 0; bucket < bucketCount; ++bucket)
            for (std::uint32_t at = bucketStart[bucket + 1]; at-- > bucketStart[bucket];)
                runEnd[at] = at + 1 < bucketStart[bucket + 1] && filedGroup[at + 1] == filedGroup[at] ? runEnd[at + 1]
                                                                                                      : at + 1;
    }
    std::vector<std::uint32_t> groupTerm(groupCount);
    for (std::size_t k = n; k-- > 0;) groupTerm[group[k]] = static_cast<std::uint32_t>(k);
    // The cube of the term filed at position at contains b's.
    const auto filedContains = [&](std::uint32_t at, std::size_t b) {
        if (!sameWidth) return term[filed[at]]->containsRaw(*term[b]);
        const std::uint32_t* ca = filedCube.data() + 2 * w * at;
        const std::uint32_t* cb = packed.data() + 2 * w * b;
        for (std::size_t j = 0; j < w; ++j)
            if ((ca[j] & (~cb[j] | (ca[w + j] ^ cb[w + j]))) != 0) return false;
        return true;
    };
    // Whether a term of bucket k makes b redundant.
    const auto bucketHolds = [&](std::uint32_t k, std::size_t b) {
        const std::uint32_t first = bucketStart[k];
        const std::uint32_t last = bucketStart[k + 1];
        if (open[b]) {
            for (std::uint32_t run = first; run < last; run = runEnd[run]) {
                if (!outputsAgree(*term[groupTerm[filedGroup[run]]], *term[b])) continue;
                for (std::uint32_t at = run; at < runEnd[run] && filedDcs[at] >= dcs[b]; ++at)
                    if (filed[at] != b && filedContains(at, b)) return true;
            }
            return false;
        }
        // A term without '~' outputs goes only in favour of one with its own
        // row (so also without '~') and more '-' inputs.
        const std::uint32_t* rows = filedGroup.data();
        for (std::uint32_t at = static_cast<std::uint32_t>(std::lower_bound(rows + first, rows + last, group[b]) - rows);
             at != last && rows[at] == group[b] && filedDcs[at] > dcs[b]; ++at) {
            if (filedContains(at, b)) return true;
        }
        return false;
    };

    std::vector<std::uint8_t> redundant(n, 0);
    std::vector<std::uint32_t> raise;  // per key input b fixes, what a '-' there adds to b's key
    std::vector<std::uint32_t> keys;   // the keys a term containing b can have
    for (std::size_t b = 0; b < n; ++b) {
        raise.clear();
        keys.assign(1, key[b]);
        for (std::size_t d = 0; d < keyInput.size(); ++d) {
            const std::uint32_t v = digit(b, keyInput[d]);
            if (v != 2) raise.push_back((2 - v) * power[d]);
        }
        // Bit j of a mask raises the j-th of them.
        keys.resize(std::size_t{1} << raise.size());
        for (std::size_t mask = 1; mask < keys.size(); ++mask)
            keys[mask] = keys[mask & (mask - 1)] + raise[static_cast<std::size_t>(std::countr_zero(mask))];
        for (const std::uint32_t k : keys) {
            if (bucketStart[k] != bucketStart[k + 1] && bucketHolds(k, b)) {
                redundant[b] = 1;
                break;
            }
        }
    }
    std::size_t k = 0;
    for (auto it = terms.begin(); it != terms.end(); ++k) it = redundant[k] ? DeleteTerm(it) : std::next(it);
}

void PLA::ReleaseSetLists() {
    onSets.clear();
    dcSets.clear();
    offSets.clear();
}

void PLA::ReleaseListedOnSet(std::uint32_t i) {
    if (type.f && onSets.size() > i) onSets[i].Clear();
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

const PLA::PackedCover& PLA::packedOffSet(std::uint32_t i) {
    // Once packed, the set is not asked for again: an off-set that is truly
    // empty would be generated anew for every implicant test.
    if (packedOff.size() > i && packedOff[i].built) return packedOff[i];
    // The cube lists cost ten times the packed words: the off-set list, and
    // the dc-set list that its complement may need, go once packed unless a
    // caller asked for them before; a later getter makes them anew.
    const bool keepOff = offSets.size() > i && !offSets[i].empty();
    const bool keepDC = dcSets.size() > i && !dcSets[i].empty();
    const SoPLA& off = offSetFor(i);
    if (packedOff.size() < nOutputs) packedOff.resize(nOutputs);
    PackedCover& p = packedOff[i];
    const std::size_t w = (static_cast<std::size_t>(nInputs) + 31) / 32;
    p.words.assign(2 * w * off.size(), 0);
    p.cubes = off.size();
    std::uint32_t* out = p.words.data();
    for (const CubeStd& c : off) {
        c.pack(out);
        out += 2 * w;
    }
    // Counting sort of the cubes by their literals.
    const std::size_t slots = 2 * static_cast<std::size_t>(nInputs);
    p.literalCount.assign(slots, 0);
    const auto visitCube = [&](std::size_t k, auto visit) {
        const std::uint32_t* cube = p.words.data() + 2 * w * k;
        for (std::size_t j = 0; j < w; ++j)
            for (std::uint32_t care = cube[j]; care != 0; care &= care - 1) {
                const auto at = static_cast<std::size_t>(std::countr_zero(care));
                visit(2 * (32 * j + at) + ((cube[w + j] >> at) & 1u), static_cast<std::uint32_t>(k));
            }
    };
    for (std::size_t k = 0; k < p.cubes; ++k) visitCube(k, [&](std::size_t slot, std::uint32_t) { ++p.literalCount[slot]; });
    // Each list's end first, filled from its back by the cubes in decreasing
    // order: the cursors end at the starts, and the lists in increasing order.
    p.literalStart.assign(slots + 1, 0);
    const std::size_t limit = p.listLimit();
    std::uint32_t end = 0;
    for (std::size_t k = 0; k < slots; ++k) {
        end += p.literalCount[k] <= limit ? p.literalCount[k] : 0;
        p.literalStart[k] = end;
    }
    p.literalStart[slots] = end;
    p.byLiteral.resize(end);
    p.clash.assign((p.cubes + 31) / 32 * slots, 0);
    for (std::size_t k = p.cubes; k-- > 0;)
        visitCube(k, [&](std::size_t slot, std::uint32_t cube) {
            if (p.literalCount[slot] <= limit) p.byLiteral[--p.literalStart[slot]] = cube;
            p.clash[cube / 32 * slots + (slot ^ 1)] |= std::uint32_t{1} << (cube % 32);
        });
    p.built = true;
    if (!keepOff) offSets[i].Clear();
    if (!keepDC && dcSets.size() > i) dcSets[i].Clear();
    return p;
}

bool PLA::isImplicantNoOMCheck(const CubeStd& cube, std::uint32_t i) {
    ScopeTimer timer(Timed::IsImplicantNoOMCheck);
    return missesOffSet(cube, i, timer);
}

bool PLA::missesOffSet(const CubeStd& cube, std::uint32_t i, ScopeTimer& timer) {
    if (cube.size() != nInputs)
        throw RuntimeException("PLA::isImplicantNoOMCheck: Comparing terms of different sizes");
    const PackedCover& off = packedOffSet(i);
    if (off.cubes == 0) return true;
    // The walk does nothing but intersection tests; a timer per test would
    // cost more than the tests themselves.
    timer.alsoCredit(Timed::CubeIntersects);
    const std::size_t w = (static_cast<std::size_t>(nInputs) + 31) / 32;
    const std::uint32_t* cubeValues = cube.values().data();
    const std::uint32_t* cubeDcs = cube.dcs().data();
    const std::uint32_t* p = off.words.data();
    // The cubes meet unless some literal fixed in both has different values.
    if (w == 1) {
        // Most functions have at most 32 inputs: one care and one value word per cube.
        const std::uint32_t care = ~cubeDcs[0];
        const std::uint32_t value = cubeValues[0];
        for (std::size_t k = 0; k < off.cubes; ++k, p += 2)
            if ((p[0] & care & (p[1] ^ value)) == 0) return false;
        return true;
    }
    for (std::size_t k = 0; k < off.cubes; ++k, p += 2 * w)
        if (packed::MeetsPlanes(p, cubeDcs, cubeValues, w)) return false;
    return true;
}

void PLA::literalsOf(const CubeStd& cube) {
    const std::size_t w = (static_cast<std::size_t>(nInputs) + 31) / 32;
    const std::uint32_t* values = cube.values().data();
    const std::uint32_t* dcs = cube.dcs().data();
    literalScratch.clear();
    for (std::size_t j = 0; j < w; ++j) {
        const std::uint32_t inUse = j + 1 == w ? bitvector::maskFor(nInputs) : ~std::uint32_t{0};
        for (std::uint32_t care = ~dcs[j] & inUse; care != 0; care &= care - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(care));
            literalScratch.push_back(static_cast<std::uint32_t>(2 * (32 * j + at) + ((values[j] >> at) & 1u)));
        }
    }
}

void PLA::resolveUndefinedOutputs(Term& t) { resolveUndefinedOutputs(t, nullptr); }

void PLA::resolveUndefinedOutputs(Term& t, std::vector<std::uint32_t>* meeting) {
    // The '~' outputs: value and dc bit both set.
    const bitvector::word_type* omValues = t.omValues().data();
    const bitvector::word_type* omDCs = t.omDCs().data();
    const std::size_t outputWords = t.omValues().wordCount();
    const auto undefinedIn = [&](std::size_t wo) {
        const bitvector::word_type bits = omValues[wo] & omDCs[wo];
        return wo + 1 == outputWords ? bits & t.omValues().lastWordMask() : bits;
    };
    std::size_t firstWord = 0;
    while (firstWord < outputWords && undefinedIn(firstWord) == 0) ++firstWord;
    if (firstWord == outputWords) return;
    ScopeTimer timer(Timed::IsImplicant);
    timer.alsoCredit(Timed::IsImplicantNoOMCheck);
    timer.alsoCredit(Timed::CubeIntersects);
    if (t.size() != nInputs) throw RuntimeException("PLA::isImplicantNoOMCheck: Comparing terms of different sizes");
    // The cube's literals, read once for all its outputs. It misses the
    // off-set cubes that clash with one of them: a block of 32 cubes at a time.
    const std::size_t w = (static_cast<std::size_t>(nInputs) + 31) / 32;
    literalsOf(t);
    // Padded to whole fours with copies of a literal, which change no union.
    while (!literalScratch.empty() && literalScratch.size() % 4 != 0) literalScratch.push_back(literalScratch.front());
    const std::uint32_t* literals = literalScratch.data();
    const std::uint32_t* literalsEnd = literals + literalScratch.size();
    const std::size_t slots = 2 * static_cast<std::size_t>(nInputs);
    for (std::size_t wo = firstWord; wo < outputWords; ++wo) {
        for (bitvector::word_type undefined = undefinedIn(wo); undefined != 0; undefined &= undefined - 1) {
            const auto i = static_cast<std::uint32_t>(wo * bitvector::wordBits + static_cast<std::size_t>(std::countr_zero(undefined)));
            const PackedCover& off = i < packedOff.size() && packedOff[i].built ? packedOff[i] : packedOffSet(i);
            // Every generator has shown each on-set cube to miss the off-set, so
            // an on-set cube holding the term settles it; worth a look first
            // where the on-set is far smaller than the off-set (wide functions).
            if (off.cubes > 256 * w) {
                const SoPLA& on = getOnSet(i);
                if (8 * w * on.size() < off.cubes &&
                    std::any_of(on.begin(), on.end(), [&](const CubeStd& c) { return c.containsRaw(t); })) {
                    t.setOM_1(i);
                    continue;
                }
            }
            // The cubes of a block that clash with one of the literals; looked
            // at four literals at a time, since a test per literal costs more
            // than the loads it saves.
            const auto clashingIn = [&](const std::uint32_t* block, std::uint32_t all) {
                std::uint32_t clashing = 0;
                for (const std::uint32_t* s = literals; s != literalsEnd && clashing != all; s += 4)
                    clashing |= block[s[0]] | block[s[1]] | block[s[2]] | block[s[3]];
                return clashing;
            };
            const std::size_t fullBlocks = off.cubes / 32;
            const std::uint32_t* block = off.clash.data();
            std::size_t b = 0;
            std::uint32_t all = ~std::uint32_t{0};
            std::uint32_t clashing = all;
            for (; b < fullBlocks && (clashing = clashingIn(block, all)) == all; ++b) block += slots;
            if (b == fullBlocks && off.cubes % 32 != 0) {
                all = bitvector::maskFor(static_cast<std::uint32_t>(off.cubes));
                clashing = clashingIn(block, all);
            }
            const bool misses = clashing == all;
            if (!misses && meeting != nullptr)
                (*meeting)[i] = static_cast<std::uint32_t>(32 * b) + static_cast<std::uint32_t>(std::countr_zero(all & ~clashing));
            if (misses) {
                t.setOM_1(i);
            } else {
                t.setOM_0(i);
            }
        }
    }
}

bool PLA::staysImplicantRaised(const CubeStd& cube, std::uint32_t i, std::uint32_t p, bool was) {
    return meetingRaised(cube, i, p, was) < 0;
}

std::int64_t PLA::meetingRaised(const CubeStd& cube, std::uint32_t i, std::uint32_t p, bool was) {
    ScopeTimer timer(Timed::IsImplicantNoOMCheck);
    if (cube.size() != nInputs || p >= nInputs)
        throw RuntimeException("PLA::isImplicantNoOMCheck: Comparing terms of different sizes");
    const PackedCover& off = packedOffSet(i);
    if (off.cubes == 0) return -1;
    timer.alsoCredit(Timed::CubeIntersects);
    const std::size_t w = (static_cast<std::size_t>(nInputs) + 31) / 32;
    const std::uint32_t* cubeValues = cube.values().data();
    const std::uint32_t* cubeDcs = cube.dcs().data();
    const std::size_t slot = 2 * static_cast<std::size_t>(p) + (was ? 0 : 1);
    const std::size_t listed = off.literalCount[slot];
    const std::size_t blocks = (off.cubes + 31) / 32;
    // Cube by cube through the index when few cubes fix p the other way
    // (wide functions; the index lists them); else through the clash masks,
    // 32 cubes at a time, which give the same first cube.
    if (listed * w <= 4 * blocks) {
        for (std::size_t n = off.literalStart[slot]; n < off.literalStart[slot + 1]; ++n) {
            const std::uint32_t k = off.byLiteral[n];
            if (packed::MeetsPlanes(off.words.data() + 2 * w * k, cubeDcs, cubeValues, w)) return k;
        }
        return -1;
    }
    literalsOf(cube);
    // The literals that separate the most off-set cubes first: a block is
    // done once no cube is left in it. Worth its cost only over many blocks.
    if (blocks > literalScratch.size()) {
        const auto separated = [&](std::uint32_t s) { return off.literalCount[s ^ 1]; };
        std::sort(literalScratch.begin(), literalScratch.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return separated(x) > separated(y); });
    }
    const std::size_t slots = 2 * static_cast<std::size_t>(nInputs);
    const std::uint32_t* block = off.clash.data();
    for (std::size_t b = 0; b < blocks; ++b, block += slots) {
        // The cubes of the block fixing p the other way, less those a literal separates.
        std::uint32_t meets = block[slot ^ 1];
        for (auto s = literalScratch.begin(); s != literalScratch.end() && meets != 0; ++s) meets &= ~block[*s];
        if (meets != 0) return static_cast<std::int64_t>(32 * b) + std::countr_zero(meets);
    }
    return -1;
}

bool PLA::isImplicant(const Term& t, std::uint32_t i) {
    ScopeTimer timer(Timed::IsImplicant);
    if (t.isOM_0(i)) return false;
    timer.alsoCredit(Timed::IsImplicantNoOMCheck);
    return missesOffSet(t, i, timer);
}

bool PLA::isImplicant(const Term& t) {
    ScopeTimer timer(Timed::IsImplicant);
    if (t.outputs() != nOutputs) {
        for (std::uint32_t i = 0; i < nOutputs; ++i)
            if (t.isOM_1(i) && !isImplicantNoOMCheck(t, i)) return false;
        return true;
    }
    return !findOutput(t, onesOf, [&](std::uint32_t i) {
        timer.alsoCredit(Timed::IsImplicantNoOMCheck);
        return !missesOffSet(t, i, timer);
    });
}

std::int64_t PLA::firstImplicantOfZeroOutput(const Term& t) {
    if (t.outputs() != nOutputs) {
        for (std::uint32_t i = 0; i < t.outputs(); ++i)
            if (t.om(i) == '0' && isImplicantNoOMCheck(t, i)) return i;
        return -1;
    }
    // One timer for the run of tests, started by the first.
    std::optional<ScopeTimer> timer;
    std::int64_t found = -1;
    findOutput(t, zerosOf, [&](std::uint32_t i) {
        if (!timer) timer.emplace(Timed::IsImplicantNoOMCheck);
        if (!missesOffSet(t, i, *timer)) return false;
        found = i;
        return true;
    });
    return found;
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
