// The checker works on cubes, never on minterms, so that it stays fast at
// 130 inputs. Every question it asks is one of two kinds:
//  - "does a cube list hold every minterm of a cube?" -- a tautology of the
//    list cofactored by the cube, decided by splitting on binate inputs
//    (unate inputs are settled at once: a list that is unate in an input is a
//    tautology only if the cubes free in that input are), which also yields a
//    minterm that no cube holds when the answer is no;
//  - "do two cubes meet?" -- for off-sets that the source lists itself.
// A set that the source's type does not list is the complement of the listed
// ones, so "R meets no off-set minterm" turns into "R lies inside the union of
// the listed sets" and "R holds every on-set minterm" into "R together with the
// listed sets is a tautology": no complement is ever built.
#include "Apps/KaonVerify/Checker.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <tuple>

namespace kaon::verify {

namespace {

constexpr unsigned wordBits = 64;

// At least one word, so that a function of no input still has its one cube.
std::size_t planeWords(std::uint32_t n) { return n == 0 ? 1 : (n + wordBits - 1) / wordBits; }

std::uint64_t maskOfLastWord(std::uint32_t n) {
    const unsigned k = n % wordBits;
    if (n == 0) return 0;
    return k == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
}

// The cube of a row, written at out[0 .. 2 * half).
void encode(const std::string& row, std::size_t half, std::uint64_t* out) {
    std::fill(out, out + 2 * half, 0);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % wordBits);
        const std::size_t w = i / wordBits;
        if (row[i] != '1') out[w] |= bit;         // may be 0
        if (row[i] != '0') out[half + w] |= bit;  // may be 1
    }
}

bool meet(const std::uint64_t* a, const std::uint64_t* b, std::size_t half, std::uint64_t lastMask) {
    for (std::size_t w = 0; w < half; ++w) {
        const std::uint64_t m = w + 1 == half ? lastMask : ~std::uint64_t{0};
        if (((a[w] & b[w]) | (a[half + w] & b[half + w])) != m) return false;
    }
    return true;
}

// A minterm of a non-empty cube: every free input is 0.
std::string firstMinterm(const std::uint64_t* cube, std::uint32_t n) {
    std::string m(n, '0');
    for (std::uint32_t i = 0; i < n; ++i) {
        const bool may0 = (cube[i / wordBits] >> (i % wordBits)) & 1U;
        if (!may0) m[i] = '1';
    }
    return m;
}

}  // namespace

CubeList::CubeList(std::uint32_t nInputs) : n(nInputs), stride(2 * planeWords(nInputs)) {}

void CubeList::add(const std::string& row) {
    const std::size_t at = data.size();
    data.resize(at + stride);
    encode(row, stride / 2, data.data() + at);
}

void CubeList::append(const CubeList& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }

bool CubeList::holds(const std::string& minterm) const {
    std::vector<std::uint64_t> point(stride);
    encode(minterm, stride / 2, point.data());
    const std::uint64_t lastMask = maskOfLastWord(n);
    for (std::size_t k = 0; k < size(); ++k)
        if (meet(cube(k), point.data(), stride / 2, lastMask)) return true;
    return false;
}

Tautology::Tautology(std::uint32_t nInputs)
    : n(nInputs),
      half(planeWords(nInputs)),
      lastMask(maskOfLastWord(nInputs)),
      has0(half),
      has1(half),
      counts(nInputs) {}

bool Tautology::isTautology(const CubeList& cover, std::string* counterexample) {
    std::vector<std::uint64_t> all(2 * half, ~std::uint64_t{0});
    all[half - 1] = lastMask;
    all[2 * half - 1] = lastMask;
    return covers(cover, all.data(), counterexample);
}

bool Tautology::covers(const CubeList& cover, const std::string& row, std::string* counterexample) {
    std::vector<std::uint64_t> space(2 * half);
    encode(row, half, space.data());
    return covers(cover, space.data(), counterexample);
}

bool Tautology::covers(const CubeList& cover, const std::uint64_t* space, std::string* counterexample) {
    const std::size_t stride = 2 * half;
    spaces.assign(space, space + stride);
    cubes.resize(cover.size() * stride);
    // Cofactor by the space: keep the cubes that meet it, free in its fixed inputs.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < cover.size(); ++k) {
        const std::uint64_t* c = cover.cube(k);
        if (!meet(c, space, half, lastMask)) continue;
        std::uint64_t* out = cubes.data() + kept * stride;
        for (std::size_t w = 0; w < stride; ++w) {
            const std::uint64_t m = (w % half) + 1 == half ? lastMask : ~std::uint64_t{0};
            out[w] = (c[w] | ~space[w]) & m;
        }
        ++kept;
    }
    cubes.resize(kept * stride);
    found = counterexample;
    return split(0, kept);
}

void Tautology::fail(std::size_t depth) {
    if (found) *found = firstMinterm(spaces.data() + depth * 2 * half, n);
}

// Cubes [first, first + count) lie at the top of the stack, cofactored by the
// space of depth 0. A split pushes the cofactors above them, one at a time,
// and a frame per open split: its depth grows with the inputs, so the splits
// wait on that stack and not on the call stack.
bool Tautology::split(std::size_t first, std::size_t count) {
    const std::size_t stride = 2 * half;
    splits.clear();
    for (;;) {
        const int node = settle(first, count);
        bool whole = node > 0;
        if (node == 0) {
            splits.push_back(Split{first, count, first + count, choose(first, count), 0});
            std::tie(first, count) = cofactor(splits.back());
            continue;
        }
        // Back up to the open split whose other side is still to do.
        for (;;) {
            if (splits.empty()) return whole;
            Split& s = splits.back();
            cubes.resize(s.top * stride);
            spaces.resize(splits.size() * stride);
            if (whole && s.value == 0) {
                s.value = 1;
                std::tie(first, count) = cofactor(s);
                break;
            }
            splits.pop_back();
        }
    }
}

// Decides the node [first, first + count) at the depth of the open splits
// where it can: 1 a tautology, -1 not (the minterm noted), 0 when it must be
// split. Unate inputs are cofactored away in place first.
int Tautology::settle(std::size_t first, std::size_t& count) {
    const std::size_t stride = 2 * half;
    const std::size_t depth = splits.size();
    for (;;) {
        if (count == 0) {
            fail(depth);
            return -1;
        }
        // Inputs with a '0' literal in some cube, and with a '1' literal.
        std::fill(has0.begin(), has0.end(), 0);
        std::fill(has1.begin(), has1.end(), 0);
        std::uint64_t* h0 = has0.data();
        std::uint64_t* h1 = has1.data();
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t* c = cubes.data() + (first + k) * stride;
            std::uint64_t lits = 0;
            for (std::size_t w = 0; w < half; ++w) {
                const std::uint64_t z = c[w] & ~c[half + w];
                const std::uint64_t o = c[half + w] & ~c[w];
                h0[w] |= z;
                h1[w] |= o;
                lits |= z | o;
            }
            if (lits == 0) return 1;  // a universal cube
        }
        // An input with literals of one polarity only: the cofactor against
        // that polarity lies inside the other one, so the list is a tautology
        // exactly when that cofactor is -- the cubes free in the input -- and a
        // minterm that it misses is missed by every cube.
        bool unate = false;
        for (std::size_t w = 0; w < half; ++w) unate = unate || (h0[w] ^ h1[w]) != 0;
        if (!unate) return 0;
        std::uint64_t* space = spaces.data() + depth * stride;
        for (std::size_t w = 0; w < half; ++w) {
            space[w] &= ~(h0[w] & ~h1[w]);         // only '0' literals: set to 1
            space[half + w] &= ~(h1[w] & ~h0[w]);  // only '1' literals: set to 0
        }
        std::size_t kept = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t* c = cubes.data() + (first + k) * stride;
            bool drop = false;
            for (std::size_t w = 0; w < half && !drop; ++w) {
                const std::uint64_t z = c[w] & ~c[half + w];
                const std::uint64_t o = c[half + w] & ~c[w];
                drop = ((z & ~h1[w]) | (o & ~h0[w])) != 0;
            }
            if (drop) continue;
            if (kept != k) std::copy(c, c + stride, cubes.data() + (first + kept) * stride);
            ++kept;
        }
        count = kept;
        cubes.resize((first + count) * stride);
    }
}

// Every input with a literal is binate: the one with most literals.
std::size_t Tautology::choose(std::size_t first, std::size_t count) {
    const std::size_t stride = 2 * half;
    std::fill(counts.begin(), counts.end(), 0U);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t* c = cubes.data() + (first + k) * stride;
        for (std::size_t w = 0; w < half; ++w) {
            for (std::uint64_t lits = c[w] ^ c[half + w]; lits != 0; lits &= lits - 1)
                ++counts[w * wordBits + static_cast<unsigned>(std::countr_zero(lits))];
        }
    }
    return static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Pushes the side s.value of the split s: its space one level up, its cubes
// at s.top. Returns where the cubes lie.
std::pair<std::size_t, std::size_t> Tautology::cofactor(const Split& s) {
    const std::size_t stride = 2 * half;
    const std::size_t depth = splits.size() - 1;
    const std::size_t vw = s.var / wordBits;
    const std::uint64_t vbit = std::uint64_t{1} << (s.var % wordBits);
    spaces.resize((depth + 2) * stride);
    std::copy_n(spaces.data() + depth * stride, stride, spaces.data() + (depth + 1) * stride);
    std::uint64_t* child = spaces.data() + (depth + 1) * stride;
    child[s.value == 0 ? half + vw : vw] &= ~vbit;
    // The side of the split that a cube's literal rules out: '1' when
    // value is 0 (its "may be 0" bit is clear), and the other way round.
    const std::size_t against = s.value == 0 ? vw : half + vw;
    cubes.resize((s.top + s.count) * stride);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < s.count; ++k) {
        const std::uint64_t* c = cubes.data() + (s.first + k) * stride;
        if ((c[against] & vbit) == 0) continue;
        std::uint64_t* out = cubes.data() + (s.top + kept) * stride;
        std::copy(c, c + stride, out);
        out[vw] |= vbit;
        out[half + vw] |= vbit;
        ++kept;
    }
    cubes.resize((s.top + kept) * stride);
    return {s.top, kept};
}

std::string Verdict::text(const Function& source, const Function& result) const {
    const auto where = [&] {
        std::string s = "output " + std::to_string(output);
        if (output < source.outputNames.size()) s += " (" + source.outputNames[output] + ")";
        return s;
    };
    switch (fault) {
    case Fault::None:
        return "equivalent";
    case Fault::Sizes:
        return "NOT equivalent: RESULT has " + std::to_string(result.nInputs) + " inputs and " +
               std::to_string(result.nOutputs) + " outputs, SOURCE has " + std::to_string(source.nInputs) +
               " inputs and " + std::to_string(source.nOutputs) + " outputs";
    case Fault::Uncovered:
        return "NOT equivalent: " + where() + ": on-set minterm " + minterm + " is not covered by the result";
    case Fault::MeetsOffSet:
        return "NOT equivalent: " + where() + ": the result covers off-set minterm " + minterm;
    }
    return {};
}

namespace {

// The listed sets of one output of the source, and the result's cover of it.
struct OutputSets {
    explicit OutputSets(std::uint32_t n) : on(n), dc(n), off(n), cover(n) {}
    CubeList on, dc, off, cover;
};

// The sets of a source whose type lists f, d, r, and membership in the sets
// the type leaves out.
class Sets {
public:
    Sets(bool f_, bool d_, bool r_) : f(f_), d(d_), r(r_) {}

    // The listed sets that the on-set is the complement of (off and dc).
    CubeList notOn(const OutputSets& s) const {
        CubeList u(s.on.inputs());
        if (r) u.append(s.off);
        if (d) u.append(s.dc);
        return u;
    }
    // The listed sets that the off-set is the complement of (on and dc).
    CubeList notOff(const OutputSets& s) const {
        CubeList u(s.on.inputs());
        if (f) u.append(s.on);
        if (d) u.append(s.dc);
        return u;
    }
    bool inOn(const OutputSets& s, const std::string& m) const { return f ? s.on.holds(m) : !notOn(s).holds(m); }
    bool inOff(const OutputSets& s, const std::string& m) const {
        return r ? s.off.holds(m) : !notOff(s).holds(m);
    }

    bool f, d, r;
};

}  // namespace

Function FunctionOf(const PLA& pla) {
    Function fn;
    fn.nInputs = pla.nInputs;
    fn.nOutputs = pla.nOutputs;
    fn.f = pla.type.f;
    fn.d = pla.type.d;
    fn.r = pla.type.r;
    fn.outputNames = pla.outputNames;
    for (const Term& t : pla.Terms()) {
        fn.inputRows.push_back(t.im());
        fn.outputRows.push_back(t.omString());
    }
    return fn;
}

Verdict Check(const Function& source, const Function& result) {
    Verdict v;
    if (result.nInputs != source.nInputs || result.nOutputs != source.nOutputs) {
        v.fault = Fault::Sizes;
        return v;
    }
    const std::uint32_t n = source.nInputs;
    const bool untyped = !source.f && !source.d && !source.r;
    const Sets sets(source.f || untyped, source.d || untyped, source.r);

    std::vector<OutputSets> outs(source.nOutputs, OutputSets(n));
    for (std::size_t t = 0; t < source.inputRows.size(); ++t) {
        for (std::uint32_t j = 0; j < source.nOutputs; ++j) {
            const char c = source.outputRows[t][j];
            if (c == '1' && sets.f) outs[j].on.add(source.inputRows[t]);
            if (c == '-' && sets.d) outs[j].dc.add(source.inputRows[t]);
            if (c == '0' && sets.r) outs[j].off.add(source.inputRows[t]);
        }
    }
    for (std::size_t t = 0; t < result.inputRows.size(); ++t)
        for (std::uint32_t j = 0; j < result.nOutputs; ++j)
            if (result.outputRows[t][j] == '1') outs[j].cover.add(result.inputRows[t]);

    Tautology taut(n);
    const std::size_t half = planeWords(n);
    const std::uint64_t lastMask = maskOfLastWord(n);
    for (std::uint32_t j = 0; j < source.nOutputs && v.fault == Fault::None; ++j) {
        const OutputSets& s = outs[j];
        std::string m;
        if (sets.f) {
            for (std::size_t k = 0; k < s.on.size() && v.fault == Fault::None; ++k)
                if (!taut.covers(s.cover, s.on.cube(k), &m)) v.fault = Fault::Uncovered;
        } else {
            // An on-set minterm is one outside every listed set.
            CubeList u = sets.notOn(s);
            u.append(s.cover);
            if (!taut.isTautology(u, &m)) v.fault = Fault::Uncovered;
        }
        if (v.fault == Fault::None) {
            if (sets.r) {
                for (std::size_t k = 0; k < s.cover.size() && v.fault == Fault::None; ++k) {
                    for (std::size_t o = 0; o < s.off.size(); ++o) {
                        if (!meet(s.cover.cube(k), s.off.cube(o), half, lastMask)) continue;
                        std::vector<std::uint64_t> both(2 * half);
                        for (std::size_t w = 0; w < 2 * half; ++w) both[w] = s.cover.cube(k)[w] & s.off.cube(o)[w];
                        m = firstMinterm(both.data(), n);
                        v.fault = Fault::MeetsOffSet;
                        break;
                    }
                }
            } else {
                // The off-set is what the listed on- and dc-sets leave out.
                const CubeList inside = sets.notOff(s);
                for (std::size_t k = 0; k < s.cover.size() && v.fault == Fault::None; ++k)
                    if (!taut.covers(inside, s.cover.cube(k), &m)) v.fault = Fault::MeetsOffSet;
            }
        }
        if (v.fault != Fault::None) {
            v.output = j;
            v.minterm = m;
            // The counterexample is evaluated afresh, minterm by cube, before it is reported.
            const bool holds = v.fault == Fault::Uncovered ? sets.inOn(s, m) && !s.cover.holds(m)
                                                           : sets.inOff(s, m) && s.cover.holds(m);
            if (!holds) throw std::logic_error("kaon-verify: counterexample " + m + " does not hold");
        }
    }
    return v;
}

}  // namespace kaon::verify
