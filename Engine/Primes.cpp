#include "Engine/Primes.h"

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>
#include <vector>

#include "Kernel/Complement.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Progress.h"

namespace kaon {

namespace {

// Cubes packed one after another: care words, value words (CubeStd::pack),
// then the output words. The recursion runs on millions of intersections and
// containment tests, so the cubes are plain words and not CubeStd objects.
struct CubeList {
    std::size_t stride = 0;
    std::vector<std::uint32_t> words;

    std::size_t size() const noexcept { return words.size() / stride; }
    const std::uint32_t* at(std::size_t k) const noexcept { return words.data() + k * stride; }
    std::uint32_t* push() {
        words.resize(words.size() + stride, 0);
        return words.data() + words.size() - stride;
    }
    void push(const std::uint32_t* cube) { words.insert(words.end(), cube, cube + stride); }
};

// Thrown inside the generator when a bound is reached; Run turns it into false.
struct Stop {};

class Generator {
public:
    // testLimit > 0: batches of intersections are thinned, and the
    // containment tests are bounded too.
    Generator(std::uint32_t nInputs, std::uint32_t nOutputs, std::size_t limit_, double deadline_,
              std::uint64_t testLimit_)
        : W((nInputs + 31) / 32), Wo((nOutputs + 31) / 32), limit(limit_), deadline(deadline_),
          testLimit(testLimit_), progress("Prime implicants, outputs done") {}

    // The primes of one output's cover, as single-output cubes (stride 2W):
    // the primes of the two cofactors on a binate input, joined. The split
    // inputs are pending on an explicit stack, not the call stack: a
    // cover of many cubes over thousands of inputs can split once per input.
    CubeList singleOutput(const CubeList& top) {
        std::size_t depth = 0;
        CubeList F = top;
        CubeList P;  // the primes of the node last finished
        for (;;) {
            if (!leaf(F, P)) {
                const std::int64_t x = splitVariable(F);
                if (x >= 0) {
                    if (pending.size() == depth) pending.emplace_back();
                    Split& s = pending[depth++];
                    s.F = std::move(F);
                    s.v = static_cast<std::uint32_t>(x);
                    s.onesDone = false;
                    F = cofactor(s.F, s.v, true);
                    continue;
                }
                P = irredundant(F);
            }
            for (;;) {
                if (depth == 0) return P;
                Split& s = pending[depth - 1];
                if (!s.onesDone) {
                    s.onesDone = true;
                    s.P1 = std::move(P);
                    F = cofactor(s.F, s.v, false);
                    break;
                }
                P = join(s.P1, P, s.v);
                --depth;
            }
        }
    }

    // The primes for the union of two disjoint output sets.
    CubeList merge(const CubeList& A, const CubeList& B) {
        CubeList all{A.stride, A.words};
        all.words.insert(all.words.end(), B.words.begin(), B.words.end());
        CubeList local{A.stride, {}};
        for (std::size_t a = 0; a < A.size(); ++a) {
            local.words.clear();
            CubeList& to = testLimit > 0 ? local : all;
            for (std::size_t b = 0; b < B.size(); ++b) {
                if (!intersects(A.at(a), B.at(b))) continue;
                std::uint32_t* c = to.push();
                intersect(A.at(a), B.at(b), c);
                for (std::size_t w = 0; w < Wo; ++w) c[2 * W + w] = A.at(a)[2 * W + w] | B.at(b)[2 * W + w];
            }
            appendMaximal(local, all);
        }
        return irredundant(all);
    }

    std::size_t W;            // words per input plane
    std::size_t Wo;           // output words
    std::uint64_t done = 0;   // outputs whose primes are found, then merges made
    std::uint64_t total = 0;  // outputs plus merges: 2 m - 1

private:
    void check(std::size_t cubes) {
        if (cubes > limit) throw Stop{};
        progress.update(done, total);
        ++steps;
        if (deadline > 0 && (steps & 1023u) == 0 && ProcessCpuSeconds() >= deadline) throw Stop{};
    }

    std::uint32_t literals(const std::uint32_t* c) const noexcept {
        std::uint32_t n = 0;
        for (std::size_t w = 0; w < W; ++w) n += static_cast<std::uint32_t>(std::popcount(c[w]));
        return n;
    }
    std::uint32_t outputCount(const std::uint32_t* c) const noexcept {
        std::uint32_t n = 0;
        for (std::size_t w = 0; w < Wo; ++w) n += static_cast<std::uint32_t>(std::popcount(c[2 * W + w]));
        return n;
    }
    bool intersects(const std::uint32_t* a, const std::uint32_t* b) const noexcept {
        for (std::size_t w = 0; w < W; ++w)
            if ((a[W + w] ^ b[W + w]) & a[w] & b[w]) return false;
        return true;
    }
    // a contains b, outputs included when the stride holds them.
    bool contains(const std::uint32_t* a, const std::uint32_t* b, bool withOutputs) const noexcept {
        for (std::size_t w = 0; w < W; ++w)
            if ((a[w] & ~b[w]) != 0 || ((a[W + w] ^ b[W + w]) & a[w]) != 0) return false;
        if (withOutputs)
            for (std::size_t w = 0; w < Wo; ++w)
                if (b[2 * W + w] & ~a[2 * W + w]) return false;
        return true;
    }
    void intersect(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* c) const noexcept {
        for (std::size_t w = 0; w < 2 * W; ++w) c[w] = a[w] | b[w];
    }

    // Care bits OR-folded into the low half, output bits complemented into
    // the high half (containment needs the container's outputs to include
    // the other's, so the complement turns it into the same subset test).
    std::uint64_t signature(const std::uint32_t* c, bool withOutputs) const noexcept {
        std::uint32_t care = 0, out = 0;
        for (std::size_t w = 0; w < W; ++w) care |= c[w];
        if (withOutputs)
            for (std::size_t w = 0; w < Wo; ++w) out |= c[2 * W + w];
        return (std::uint64_t{~out} << 32) | care;
    }

    // The input fixed in both polarities in the most cubes; -1 for a unate cover.
    std::int64_t splitVariable(const CubeList& F) {
        ones.assign(W * 32, 0);
        zeros.assign(W * 32, 0);
        for (std::size_t k = 0; k < F.size(); ++k) {
            const std::uint32_t* c = F.at(k);
            for (std::size_t w = 0; w < W; ++w)
                for (std::uint32_t bits = c[w]; bits != 0; bits &= bits - 1) {
                    const std::size_t v = w * 32 + static_cast<std::size_t>(std::countr_zero(bits));
                    ++((c[W + w] >> (v % 32)) & 1u ? ones : zeros)[v];
                }
        }
        std::int64_t best = -1;
        std::uint32_t bestCount = 0;
        for (std::size_t v = 0; v < ones.size(); ++v)
            if (ones[v] != 0 && zeros[v] != 0 && ones[v] + zeros[v] > bestCount) {
                best = static_cast<std::int64_t>(v);
                bestCount = ones[v] + zeros[v];
            }
        return best;
    }

    CubeList cofactor(const CubeList& F, std::uint32_t v, bool value) const {
        const std::size_t w = v / 32;
        const std::uint32_t bit = 1u << (v % 32);
        CubeList R{F.stride, {}};
        for (std::size_t k = 0; k < F.size(); ++k) {
            const std::uint32_t* c = F.at(k);
            if ((c[w] & bit) && (((c[W + w] & bit) != 0) != value)) continue;
            std::uint32_t* r = R.push();
            std::copy(c, c + F.stride, r);
            r[w] &= ~bit;
            r[W + w] &= ~bit;
        }
        return R;
    }

    // Each prime of P that no prime of Q contains, with literal v = value.
    void appendWithLiteral(const CubeList& P, const CubeList& Q, std::uint32_t v, bool value, CubeList& out) {
        for (std::size_t a = 0; a < P.size(); ++a) {
            bool inOther = false;
            for (std::size_t b = 0; b < Q.size() && !inOther; ++b) inOther = contains(Q.at(b), P.at(a), false);
            if (inOther) continue;
            std::uint32_t* c = out.push();
            std::copy(P.at(a), P.at(a) + P.stride, c);
            c[v / 32] |= 1u << (v % 32);
            if (value) c[W + v / 32] |= 1u << (v % 32);
        }
    }

    // The cubes that no other cube contains (of equal cubes the first), in
    // order of fewer literals, then more outputs: a cube can then only be
    // contained in one kept before it.
    CubeList irredundant(const CubeList& F) {
        const bool withOutputs = F.stride > 2 * W;
        std::vector<std::uint64_t> key(F.size());
        for (std::size_t k = 0; k < F.size(); ++k)
            key[k] = (std::uint64_t{literals(F.at(k))} << 32) |
                     (0xFFFFFFFFu - (withOutputs ? outputCount(F.at(k)) : 0u));
        std::vector<std::size_t> order(F.size());
        std::iota(order.begin(), order.end(), 0);
        // Equal cubes end up next to each other, so repeats (the pairwise
        // intersections make many) go before the quadratic walk.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (key[a] != key[b]) return key[a] < key[b];
            return std::lexicographical_compare(F.at(a), F.at(a) + F.stride, F.at(b), F.at(b) + F.stride);
        });
        order.erase(std::unique(order.begin(), order.end(),
                                [&](std::size_t a, std::size_t b) { return std::equal(F.at(a), F.at(a) + F.stride, F.at(b)); }),
                    order.end());
        CubeList kept{F.stride, {}};
        // A cube's fixed inputs and outputs folded into one word: a cube can
        // contain another only if its word has no bit the other's lacks, a
        // test that rejects most pairs before the full comparison.
        std::vector<std::uint64_t> keptSigs;
        for (const std::size_t k : order) {
            const std::uint32_t* c = F.at(k);
            const std::uint64_t sig = signature(c, withOutputs);
            bool contained = false;
            tests += kept.size();
            if (testLimit > 0 && tests > testLimit) throw Stop{};
            for (std::size_t j = 0; j < kept.size() && !contained; ++j)
                contained = (keptSigs[j] & ~sig) == 0 && contains(kept.at(j), c, withOutputs);
            if (!contained) {
                kept.push(c);
                keptSigs.push_back(sig);
            }
            check(kept.size());
        }
        return kept;
    }

    // Appends the cubes of local that no other cube of local contains (when
    // thinning; local is empty otherwise). The intersections of one cube
    // with a whole list can repeat and contain each other so much (apex2:
    // 2 million made, a few thousand maximal) that thinning each such batch
    // first keeps the held cubes and the final containment pass small; the
    // maximal cubes of the union are the same.
    void appendMaximal(const CubeList& local, CubeList& out) {
        if (local.size() > 0) {
            const CubeList kept = irredundant(local);
            out.words.insert(out.words.end(), kept.words.begin(), kept.words.end());
        }
        check(out.size());
    }

    // An empty cover or one with a universal cube: its primes in P.
    bool leaf(const CubeList& F, CubeList& P) const {
        if (F.size() == 0) {
            P = F;
            return true;
        }
        for (std::size_t k = 0; k < F.size(); ++k)
            if (literals(F.at(k)) == 0) {
                P = CubeList{F.stride, {}};
                P.push();
                return true;
            }
        return false;
    }

    // The primes of a cover from those of its cofactors on v = 1 and v = 0.
    CubeList join(const CubeList& P1, const CubeList& P0, std::uint32_t v) {
        CubeList meets{P1.stride, {}}, local{P1.stride, {}};
        for (std::size_t a = 0; a < P1.size(); ++a) {
            local.words.clear();
            CubeList& to = testLimit > 0 ? local : meets;
            for (std::size_t b = 0; b < P0.size(); ++b)
                if (intersects(P1.at(a), P0.at(b))) intersect(P1.at(a), P0.at(b), to.push());
            appendMaximal(local, meets);
        }
        CubeList result = irredundant(meets);
        appendWithLiteral(P1, P0, v, true, result);
        appendWithLiteral(P0, P1, v, false, result);
        check(result.size());
        return result;
    }

    // A cover split on input v, waiting for the primes of its cofactors.
    struct Split {
        CubeList F;
        std::uint32_t v = 0;
        bool onesDone = false;  // P1 holds the primes of the v = 1 cofactor
        CubeList P1;
    };

    std::size_t limit;
    double deadline;
    std::uint64_t testLimit;
    std::uint64_t tests = 0;  // kept cubes a cube was held against
    Progress progress;
    std::uint64_t steps = 0;
    std::vector<std::uint32_t> ones, zeros;  // scratch of splitVariable
    std::vector<Split> pending;              // one per split of singleOutput
};

// A cover of everything outside output i's off-set. An off-set the type
// does not list is the complement of the listed sets, whose union is then
// the care set itself.
SoPLA careSet(PLA& source, std::uint32_t i) {
    if (source.type.r) return PLAComplement(source.getOffSet(i));
    SoPLA care;
    care.nInputs = source.nInputs;
    if (source.type.f) care.AppendAll(source.getOnSet(i));
    if (source.type.d) care.AppendAll(source.getDCSet(i));
    return care;
}

}  // namespace

Primes::Primes(PLA& src, PLA& target) : source(src), pool(target) {}

bool Primes::Run() {
    if (generate(0)) return true;
    if (deadline > 0 && ProcessCpuSeconds() >= deadline) return false;
    return generate(thinnedTestLimit);
}

bool Primes::generate(std::uint64_t testLimit) {
    try {
        Generator gen(source.nInputs, source.nOutputs, cubeLimit, deadline, testLimit);
        gen.total = 2 * std::uint64_t{source.nOutputs} - 1;
        const std::size_t stride = 2 * gen.W + gen.Wo;
        std::vector<CubeList> perOutput;
        for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
            CubeList F{2 * gen.W, {}};
            for (const CubeStd& c : careSet(source, i)) c.pack(F.push());
            const CubeList P = gen.singleOutput(F);
            CubeList tagged{stride, {}};
            for (std::size_t k = 0; k < P.size(); ++k) {
                std::uint32_t* c = tagged.push();
                std::copy(P.at(k), P.at(k) + P.stride, c);
                c[2 * gen.W + i / 32] |= 1u << (i % 32);
            }
            perOutput.push_back(std::move(tagged));
            ++gen.done;
        }
        // Neighbours first, so that the merge is a balanced tree.
        while (perOutput.size() > 1) {
            std::vector<CubeList> next;
            for (std::size_t k = 0; k + 1 < perOutput.size(); k += 2) {
                next.push_back(gen.merge(perOutput[k], perOutput[k + 1]));
                ++gen.done;
            }
            if (perOutput.size() % 2 != 0) next.push_back(std::move(perOutput.back()));
            perOutput = std::move(next);
        }
        if (perOutput.empty()) return true;
        const CubeList& all = perOutput.front();
        Term t(source.nInputs, source.nOutputs);
        for (std::size_t k = 0; k < all.size(); ++k) {
            const std::uint32_t* c = all.at(k);
            for (std::uint32_t v = 0; v < source.nInputs; ++v) {
                const std::uint32_t bit = 1u << (v % 32);
                if (!(c[v / 32] & bit))
                    t.setLit_dc(v);
                else if (c[gen.W + v / 32] & bit)
                    t.setLit_1(v);
                else
                    t.setLit_0(v);
            }
            for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
                if ((c[2 * gen.W + i / 32] >> (i % 32)) & 1u)
                    t.setOM_1(i);
                else
                    t.setOM_0(i);
            }
            pool.AppendTerm(t);
        }
        return true;
    } catch (const Stop&) {
        return false;
    } catch (const std::bad_alloc&) {
        // The memory ceiling is a bound like the others: the run goes on without the primes.
        return false;
    }
}

}  // namespace kaon
