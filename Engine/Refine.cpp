// The improvement loop on packed multi-output cubes (CubeStd::pack's care and
// value words, then the output words).
//
// Expansion works on the blocking rows of a cube: for every off-set cube of
// an output, the cube's literals that conflict with it. The cube stays an
// implicant of an output while the literals it keeps hit every row of that
// output, so whether it can grow to swallow another cube (keep only the
// literals they share, drive both cubes' outputs) is a test on those rows
// alone. The cube grows towards the swallowable cube whose merge leaves the
// most others inside; when none is left the kept literals shrink to a small
// hitting set of the rows (the largest prime the greedy finds), and the cube
// drives every further output it is an implicant of.
//
// The irredundant cover is a minimum cover of the cubes, by the exact
// covering table with the cubes as its columns (a sequential greedy where the
// table outgrows its bounds): on functions whose primes overlap in chains, a
// greedy keeps far more cubes than needed.
//
// Whether a cube should first drive more outputs or first lose literals, and
// in which order the cubes are reduced, decide which primes the loop meets;
// no choice is best on every function, so the loop runs in each of the four
// ways and then continues from the best cover in the others.
//
// Redundancy and reduction ask whether part of a cube lies in the other
// cubes of an output and its don't-care set: the other cubes cofactored by
// the cube, then a tautology test or the smallest cube containing their
// complement, both by the unate recursion. The don't-care set is what lies in
// neither the on-set nor the off-set, so every on-set minterm stays covered
// even where the source also lists it as don't-care.
#include "Engine/Refine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "Covering/ExactTable.h"
#include "Kernel/Complement.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

using Word = std::uint32_t;

// Thrown when the complement recursion of one reduction grows past its budget.
struct OverBudget {};

// Cofactors, tautology and the supercube of a complement on input cubes of
// 2 W words; the recursions make new lists at each split.
class CubeAlgebra {
public:
    explicit CubeAlgebra(std::size_t words) : W(words) {}

    std::size_t W;

    bool meets(const Word* a, const Word* b) const noexcept {
        for (std::size_t w = 0; w < W; ++w)
            if ((a[W + w] ^ b[W + w]) & a[w] & b[w]) return false;
        return true;
    }
    bool holds(const Word* a, const Word* b) const noexcept {
        for (std::size_t w = 0; w < W; ++w)
            if ((a[w] & ~b[w]) != 0 || ((a[W + w] ^ b[W + w]) & a[w]) != 0) return false;
        return true;
    }
    std::uint32_t literals(const Word* a) const noexcept {
        std::uint32_t n = 0;
        for (std::size_t w = 0; w < W; ++w) n += static_cast<std::uint32_t>(std::popcount(a[w]));
        return n;
    }
    // The literals of a counted up to two, which is all most tests need:
    // without a popcount instruction a full count is a library call per word.
    std::uint32_t literalsUpToTwo(const Word* a) const noexcept {
        std::uint32_t n = 0;
        for (std::size_t w = 0; w < W && n < 2; ++w)
            if (a[w] != 0) n += (a[w] & (a[w] - 1)) == 0 ? 1 : 2;
        return std::min<std::uint32_t>(n, 2);
    }

    // Appends cube g cofactored by c (g must meet c): g without c's fixed inputs.
    void pushCofactor(std::vector<Word>& out, const Word* g, const Word* c) const {
        for (std::size_t w = 0; w < W; ++w) out.push_back(g[w] & ~c[w]);
        for (std::size_t w = 0; w < W; ++w) out.push_back(g[W + w] & ~c[w]);
    }

    // Whether the cubes of F cover every minterm.
    bool tautology(std::vector<Word> F) {
        for (;;) {
            const std::size_t n = F.size() / (2 * W);
            if (n == 0) return false;
            double volume = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t lits = literals(&F[2 * W * k]);
                if (lits == 0) return true;
                volume += std::ldexp(1.0, -static_cast<int>(lits));
            }
            // Fewer minterms than the space holds, counted with overlaps.
            if (volume < 1.0 - 1e-9) return false;
            count(F.data(), n);
            // A cube fixing an input that no cube fixes the other way can be
            // dropped: the cofactor on the other value is the rest, and it is
            // the harder half.
            std::vector<Word> unate(W, 0);
            bool anyBinate = false, anyUnate = false;
            for (std::size_t v = 0; v < ones.size(); ++v) {
                if ((ones[v] != 0) != (zeros[v] != 0)) {
                    unate[v / 32] |= 1u << (v % 32);
                    anyUnate = true;
                } else if (ones[v] != 0) {
                    anyBinate = true;
                }
            }
            if (!anyBinate) return false;
            if (anyUnate) {
                std::vector<Word> kept;
                for (std::size_t k = 0; k < n; ++k) {
                    const Word* c = &F[2 * W * k];
                    bool free = true;
                    for (std::size_t w = 0; w < W && free; ++w) free = (c[w] & unate[w]) == 0;
                    if (free) kept.insert(kept.end(), c, c + 2 * W);
                }
                F = std::move(kept);
                continue;
            }
            const std::uint32_t x = splitVariable();
            if (!tautology(cofactor(F, x, true))) return false;
            F = cofactor(F, x, false);
        }
    }

    // The smallest cube containing the complement of G, into cube (2 W
    // words); false when the complement is empty. Each call spends one unit
    // of budget; OverBudget once it is spent.
    bool complementSupercube(const std::vector<Word>& G, Word* cube, std::size_t& budget) {
        // Each level of the recursion fixes an input, so there are at most
        // that many plus one; their buffers are kept from call to call.
        levels.resize(W * 32 + 2);
        return complementSupercube(G.data(), G.size() / (2 * W), cube, budget, 0);
    }

private:
    // The cubes of one level of the complement recursion: the current half
    // and the two halves' results.
    struct Level {
        std::vector<Word> cubes;
        std::vector<Word> halves;  // high then low, 2 W words each
    };

    bool complementSupercube(const Word* G, std::size_t n, Word* cube, std::size_t& budget, std::size_t depth) {
        if (budget == 0) throw OverBudget{};
        --budget;
        std::fill(cube, cube + 2 * W, 0);
        if (n == 0) return true;
        for (std::size_t k = 0; k < n; ++k)
            if (literalsUpToTwo(G + 2 * W * k) == 0) return false;
        if (n == 1) {
            // The complement of one cube is the union of its negated literals.
            if (literalsUpToTwo(G) == 1)
                for (std::size_t w = 0; w < W; ++w) {
                    cube[w] = G[w];
                    cube[W + w] = G[w] & ~G[W + w];
                }
            return true;
        }
        count(G, n);
        std::uint32_t x = splitVariable();
        if (ones[x] == 0 || zeros[x] == 0) {
            std::uint32_t most = 0;
            for (std::size_t v = 0; v < ones.size(); ++v)
                if (ones[v] + zeros[v] > most) {
                    most = ones[v] + zeros[v];
                    x = static_cast<std::uint32_t>(v);
                }
        }
        const std::size_t w = x / 32;
        const Word bit = 1u << (x % 32);
        Level& level = levels[depth];
        level.halves.resize(4 * W);
        Word* high = level.halves.data();
        Word* low = high + 2 * W;
        cofactor(G, n, x, true, level.cubes);
        const bool hasHigh = complementSupercube(level.cubes.data(), level.cubes.size() / (2 * W), high, budget, depth + 1);
        cofactor(G, n, x, false, level.cubes);
        const bool hasLow = complementSupercube(level.cubes.data(), level.cubes.size() / (2 * W), low, budget, depth + 1);
        if (!hasHigh && !hasLow) return false;
        if (hasHigh && hasLow) {
            // Keep only the literals both halves share.
            for (std::size_t k = 0; k < W; ++k) {
                cube[k] = high[k] & low[k] & ~(high[W + k] ^ low[W + k]);
                cube[W + k] = high[W + k] & cube[k];
            }
            return true;
        }
        const Word* half = hasHigh ? high : low;
        std::copy(half, half + 2 * W, cube);
        cube[w] |= bit;
        if (hasHigh) cube[W + w] |= bit;
        return true;
    }

    void count(const Word* F, std::size_t n) {
        ones.assign(W * 32, 0);
        zeros.assign(W * 32, 0);
        for (std::size_t k = 0; k < n * 2 * W; k += 2 * W)
            for (std::size_t w = 0; w < W; ++w)
                for (Word bits = F[k + w]; bits != 0; bits &= bits - 1) {
                    const std::size_t v = w * 32 + static_cast<std::size_t>(std::countr_zero(bits));
                    ++((F[k + W + w] >> (v % 32)) & 1u ? ones : zeros)[v];
                }
    }
    // The input fixed both ways in the most cubes (after count), balanced
    // counts breaking ties.
    std::uint32_t splitVariable() const {
        std::uint32_t best = 0, bestCount = 0, bestMin = 0;
        for (std::size_t v = 0; v < ones.size(); ++v) {
            if (ones[v] == 0 || zeros[v] == 0) continue;
            const std::uint32_t total = ones[v] + zeros[v], least = std::min(ones[v], zeros[v]);
            if (total > bestCount || (total == bestCount && least > bestMin)) {
                best = static_cast<std::uint32_t>(v);
                bestCount = total;
                bestMin = least;
            }
        }
        return best;
    }
    // The n cubes of F cofactored by input v at value, into R.
    void cofactor(const Word* F, std::size_t n, std::uint32_t v, bool value, std::vector<Word>& R) const {
        const std::size_t w = v / 32;
        const Word bit = 1u << (v % 32);
        R.resize(n * 2 * W);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Word* c = F + 2 * W * k;
            if ((c[w] & bit) && (((c[W + w] & bit) != 0) != value)) continue;
            Word* r = R.data() + 2 * W * kept++;
            std::copy(c, c + 2 * W, r);
            r[w] &= ~bit;
            r[W + w] &= ~bit;
        }
        R.resize(kept * 2 * W);
    }
    std::vector<Word> cofactor(const std::vector<Word>& F, std::uint32_t v, bool value) const {
        std::vector<Word> R;
        cofactor(F.data(), F.size() / (2 * W), v, value, R);
        return R;
    }

    std::vector<std::uint32_t> ones, zeros;
    std::vector<Level> levels;  // of the complement recursion, by depth
};

// The blocking rows of one cube against one output's off-set.
struct Blocking {
    std::size_t stamp = 0;   // the expansion these rows belong to
    bool raisable = false;   // the cube meets no off-set cube of the output
    std::vector<Word> must;  // literals that alone block some off-set cube
    std::vector<Word> rows;  // the other conflicts, W words each, none hit by must
};

class Improver {
public:
    Improver(PLA& src, double deadline_)
        : source(src), n(src.nInputs), m(src.nOutputs), W((n + 31) / 32), Wo((m + 31) / 32), S(2 * W + Wo),
          algebra(W), deadline(deadline_) {
        off.resize(m);
        dc.resize(m);
        blocking.resize(m);
        const bool hasDontCares = source.type.d || (source.type.f && source.type.r);
        for (std::uint32_t i = 0; i < m; ++i) {
            if (!hasDontCares) {
                off[i] = &source.packedOffSet(i);
                continue;
            }
            // Strict don't-cares: what lies in neither the on-set nor the off-set.
            // The list comes first so that packing keeps it instead of making it twice.
            const SoPLA d = PLAComplement(source.getOnSet(i), source.getOffSet(i));
            off[i] = &source.packedOffSet(i);
            for (const CubeStd& c : d) {
                dc[i].resize(dc[i].size() + 2 * W);
                c.pack(dc[i].data() + dc[i].size() - 2 * W);
            }
        }
    }

    void load(const std::vector<Word>& start) { F = start; }

    // Appends the term's '1' outputs as one cube; none when it drives nothing.
    static void pack(const Term& t, std::size_t W, std::size_t S, std::vector<Word>& out) {
        std::vector<Word> cube(S, 0);
        t.pack(cube.data());
        bool drives = false;
        for (std::uint32_t i = 0; i < t.outputs(); ++i)
            if (t.om(i) == '1') {
                cube[2 * W + i / 32] |= 1u << (i % 32);
                drives = true;
            }
        if (drives) out.insert(out.end(), cube.begin(), cube.end());
    }

    // The loop from the start once in each way of working, then from the
    // best cover in each other way until a round of them finds nothing
    // better.
    std::size_t improve() {
        const std::vector<Word> start = F;
        std::size_t passes = 0, bestWay = 0;
        std::vector<Word> best;
        for (std::size_t way = 0; way < ways; ++way) {
            if (way > 0 && timeUp()) break;
            F = start;
            setWay(way);
            passes += converge(true);
            if (way == 0 || cheaper(F, best)) {
                best = F;
                bestWay = way;
            }
        }
        for (std::size_t tried = 1, way = bestWay; tried < ways && !timeUp(); ++tried) {
            way = (way + 1) % ways;
            F = best;
            setWay(way);
            passes += converge(false);
            if (cheaper(F, best)) {
                best = F;
                tried = 0;
            }
        }
        F = best;
        makeSparse();
        return passes;
    }

    // Way k: bit 0 expands outputs first, bit 1 reduces the cubes with common
    // literals first.
    static constexpr std::size_t ways = 4;
    void setWay(std::size_t way) {
        outputsFirst = (way & 1u) != 0;
        commonFirst = (way & 2u) != 0;
    }

    PLA result() {
        check();
        PLA out(n, m, ParsePLAType("f"));
        for (std::size_t k = 0; k < count(F); ++k) out.AppendTerm(termOf(at(F, k)));
        out.inputNames = source.inputNames;
        out.outputNames = source.outputNames;
        return out;
    }

private:
    Term termOf(const Word* c) const {
        Term t(n, m);
        for (std::uint32_t v = 0; v < n; ++v) {
            const Word bit = 1u << (v % 32);
            if (!(c[v / 32] & bit))
                t.setLit_dc(v);
            else if (c[W + v / 32] & bit)
                t.setLit_1(v);
            else
                t.setLit_0(v);
        }
        for (std::uint32_t i = 0; i < m; ++i) {
            if (drives(c, i))
                t.setOM_1(i);
            else
                t.setOM_0(i);
        }
        return t;
    }

    std::size_t count(const std::vector<Word>& cubes) const noexcept { return cubes.size() / S; }
    Word* at(std::vector<Word>& cubes, std::size_t k) const noexcept { return cubes.data() + S * k; }
    const Word* at(const std::vector<Word>& cubes, std::size_t k) const noexcept { return cubes.data() + S * k; }
    static bool drives(const Word* c, std::size_t W2, std::uint32_t i) noexcept {
        return (c[W2 + i / 32] >> (i % 32)) & 1u;
    }
    bool drives(const Word* c, std::uint32_t i) const noexcept { return drives(c, 2 * W, i); }
    bool timeUp() const { return deadline > 0 && ProcessCpuSeconds() >= deadline; }

    // Reduce, expand and remove redundant cubes until the cover stops
    // shrinking, then try a last gasp; F becomes the best cover met. With
    // fromStart, F is first expanded and made irredundant. Returns the passes.
    std::size_t converge(bool fromStart) {
        std::size_t passes = 0;
        if (fromStart) {
            expandAll(F);
            irredundant(F, 0);
        }
        std::vector<Word> best = F;
        for (;;) {
            while (!timeUp()) {
                reduceAll();
                expandAll(F);
                irredundant(F, 0);
                ++passes;
                if (!cheaper(F, best)) break;
                best = F;
            }
            F = best;
            if (timeUp() || !lastGasp()) break;
            best = F;
        }
        F = best;
        return passes;
    }

    // Fewer terms, then fewer literals.
    bool cheaper(const std::vector<Word>& a, const std::vector<Word>& b) const {
        if (count(a) != count(b)) return count(a) < count(b);
        return literalsOf(a) < literalsOf(b);
    }
    std::uint64_t literalsOf(const std::vector<Word>& cubes) const {
        std::uint64_t total = 0;
        for (std::size_t k = 0; k < count(cubes); ++k) total += algebra.literals(at(cubes, k));
        return total;
    }

    // Drops the cubes marked gone.
    void compact(std::vector<Word>& cubes, const std::vector<std::uint8_t>& gone) const {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < gone.size(); ++k) {
            if (gone[k]) continue;
            if (kept != k) std::copy(at(cubes, k), at(cubes, k) + S, at(cubes, kept));
            ++kept;
        }
        cubes.resize(kept * S);
    }

    // The blocking rows of the cube being expanded for output i.
    const Blocking& blockingFor(std::uint32_t i, const Word* cube) {
        Blocking& b = blocking[i];
        if (b.stamp == stamp) return b;
        b.stamp = stamp;
        b.raisable = true;
        b.must.assign(W, 0);
        // The rows are written in place, into storage kept from the last expansion.
        const PLA::PackedCover& R = *off[i];
        b.rows.resize(R.cubes * W);
        std::size_t used = 0;
        for (std::size_t k = 0; k < R.cubes; ++k) {
            const Word* r = R.words.data() + 2 * W * k;
            Word* conflict = b.rows.data() + used;
            for (std::size_t w = 0; w < W; ++w) conflict[w] = cube[w] & r[w] & (cube[W + w] ^ r[W + w]);
            const std::uint32_t bits = algebra.literalsUpToTwo(conflict);
            if (bits == 0) {
                b.raisable = false;
                b.rows.clear();
                return b;
            }
            if (bits == 1)
                for (std::size_t w = 0; w < W; ++w) b.must[w] |= conflict[w];
            else
                used += W;
        }
        // Rows hit by a literal that must stay are always hit.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < used; k += W) {
            if (hits(&b.rows[k], b.must.data())) continue;
            if (kept != k) std::copy(&b.rows[k], &b.rows[k] + W, &b.rows[kept]);
            kept += W;
        }
        b.rows.resize(kept);
        return b;
    }

    bool hits(const Word* row, const Word* keep) const noexcept {
        for (std::size_t w = 0; w < W; ++w)
            if (row[w] & keep[w]) return true;
        return false;
    }

    // Keeping only the literals of keep, the cube stays an implicant of every
    // output in outputs. A row that fails moves to the front: the candidates
    // of one expansion tend to fail on the same few rows. (Nothing depends on
    // the order of the rows but the time.)
    bool feasible(const Word* keep, const Word* outputs, const Word* cube) {
        for (std::size_t ow = 0; ow < Wo; ++ow)
            for (Word bits = outputs[ow]; bits != 0; bits &= bits - 1) {
                const auto i = static_cast<std::uint32_t>(ow * 32 + static_cast<std::size_t>(std::countr_zero(bits)));
                blockingFor(i, cube);
                Blocking& b = blocking[i];
                if (!b.raisable) return false;
                for (std::size_t w = 0; w < W; ++w)
                    if (b.must[w] & ~keep[w]) return false;
                for (std::size_t k = 0; k < b.rows.size(); k += W)
                    if (!hits(&b.rows[k], keep)) {
                        std::swap_ranges(b.rows.begin(), b.rows.begin() + static_cast<std::ptrdiff_t>(W),
                                         b.rows.begin() + static_cast<std::ptrdiff_t>(k));
                        return false;
                    }
            }
        return true;
    }

    // Expands cube c of cubes to a prime. With swallow, towards the other
    // cubes not gone, marking those it comes to contain as gone, and then
    // to every output it is an implicant of; returns the cubes it swallowed.
    std::size_t expand(std::vector<Word>& cubes, std::size_t c, std::vector<std::uint8_t>& gone, bool swallow) {
        ++stamp;
        const std::vector<Word> original(at(cubes, c), at(cubes, c) + S);
        const Word* cube = original.data();
        std::vector<Word> keep(cube, cube + W);
        std::vector<Word> outs(cube + 2 * W, cube + S);
        if (!feasible(keep.data(), outs.data(), cube))
            throw KaonException("Exact: on-set and off-set are not orthogonal");

        if (swallow && outputsFirst)
            for (std::uint32_t i = 0; i < m; ++i)
                if (!drives(outs.data(), 0, i) && implicant(cube, i)) outs[i / 32] |= 1u << (i % 32);
        std::size_t swallowed = 0;
        std::vector<std::size_t> candidates;
        std::vector<Word> agree, scratch(W), both(Wo);
        if (swallow) {
            // Each candidate's shared literals, W words per candidate in order.
            for (std::size_t d = 0; d < count(cubes); ++d) {
                if (d == c || gone[d]) continue;
                const Word* e = at(cubes, d);
                for (std::size_t w = 0; w < W; ++w) agree.push_back(cube[w] & e[w] & ~(cube[W + w] ^ e[W + w]));
                candidates.push_back(d);
            }
        }
        while (!candidates.empty()) {
            // Take in what the cube already contains; keep what it could still reach.
            std::vector<std::size_t> next;
            std::vector<Word> nextAgree;
            bool grew = false;
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                const Word* e = at(cubes, candidates[j]);
                const Word* a = &agree[W * j];
                bool inside = true;
                for (std::size_t w = 0; w < W; ++w) {
                    scratch[w] = keep[w] & a[w];
                    inside = inside && scratch[w] == keep[w];
                }
                for (std::size_t w = 0; w < Wo; ++w) both[w] = outs[w] | e[2 * W + w];
                if (!feasible(scratch.data(), both.data(), cube)) continue;
                if (inside) {
                    grew = grew || outs != both;
                    outs = both;
                    gone[candidates[j]] = 1;
                    ++swallowed;
                    continue;
                }
                next.push_back(candidates[j]);
                nextAgree.insert(nextAgree.end(), a, a + W);
            }
            candidates = std::move(next);
            agree = std::move(nextAgree);
            if (candidates.empty()) break;
            // New outputs add rows: the cubes kept before must pass again.
            if (grew) continue;
            raiseTowards(keep, agree, candidates.size());
        }
        makePrime(keep, outs, cube);
        Word* target = at(cubes, c);
        for (std::size_t w = 0; w < W; ++w) {
            target[w] = keep[w];
            target[W + w] = cube[W + w] & keep[w];
        }
        if (swallow) {
            // Every further output the prime is an implicant of.
            for (std::uint32_t i = 0; i < m; ++i) {
                if (drives(outs.data(), 0, i)) continue;
                if (!implicant(target, i)) continue;
                outs[i / 32] |= 1u << (i % 32);
            }
        }
        std::copy(outs.begin(), outs.end(), target + 2 * W);
        if (swallow)
            for (std::size_t d = 0; d < count(cubes); ++d)
                if (d != c && !gone[d] && contains(target, at(cubes, d))) {
                    gone[d] = 1;
                    ++swallowed;
                }
        return swallowed;
    }

    // Raises literals towards the candidate whose merge leaves the cube
    // containing the most other candidates (fewest raised literals on a
    // tie): keep becomes what the two share. Among many candidates, where
    // that comparison of all pairs costs too much, raises the one literal
    // the most candidates want raised.
    void raiseTowards(std::vector<Word>& keep, const std::vector<Word>& agree, std::size_t candidates) {
        if (candidates > pairwiseLimit) {
            std::vector<std::uint32_t> wanted(W * 32, 0);
            for (std::size_t j = 0; j < candidates; ++j)
                for (std::size_t w = 0; w < W; ++w)
                    for (Word bits = keep[w] & ~agree[W * j + w]; bits != 0; bits &= bits - 1)
                        ++wanted[w * 32 + static_cast<std::size_t>(std::countr_zero(bits))];
            const auto most = static_cast<std::size_t>(std::max_element(wanted.begin(), wanted.end()) - wanted.begin());
            keep[most / 32] &= ~(1u << (most % 32));
            return;
        }
        std::vector<Word> merged(W), best(keep);
        std::size_t bestScore = 0;
        std::uint32_t bestKept = 0;
        for (std::size_t j = 0; j < candidates; ++j) {
            std::uint32_t kept = 0;
            for (std::size_t w = 0; w < W; ++w) {
                merged[w] = keep[w] & agree[W * j + w];
                kept += static_cast<std::uint32_t>(std::popcount(merged[w]));
            }
            std::size_t score = 0;
            for (std::size_t k = 0; k < candidates; ++k) {
                bool inside = true;
                for (std::size_t w = 0; w < W && inside; ++w) inside = (merged[w] & ~agree[W * k + w]) == 0;
                score += inside ? 1 : 0;
            }
            if (score > bestScore || (score == bestScore && kept > bestKept)) {
                best = merged;
                bestScore = score;
                bestKept = kept;
            }
        }
        keep = best;
    }

    // Shrinks keep to a small set of literals that still hits every blocking
    // row of the outputs: the ones that must stay, then greedily the literal
    // hitting the most rows left, then any that turned out unneeded.
    void makePrime(std::vector<Word>& keep, const std::vector<Word>& outs, const Word* cube) {
        std::vector<Word> chosen(W, 0), open;
        for (std::uint32_t i = 0; i < m; ++i) {
            if (!drives(outs.data(), 0, i)) continue;
            const Blocking& b = blockingFor(i, cube);
            for (std::size_t w = 0; w < W; ++w) chosen[w] |= b.must[w];
        }
        for (std::uint32_t i = 0; i < m; ++i) {
            if (!drives(outs.data(), 0, i)) continue;
            const Blocking& b = blockingFor(i, cube);
            for (std::size_t k = 0; k < b.rows.size(); k += W)
                if (!hits(&b.rows[k], chosen.data())) open.insert(open.end(), &b.rows[k], &b.rows[k] + W);
        }
        std::vector<std::uint32_t> counts(W * 32);
        while (!open.empty()) {
            std::fill(counts.begin(), counts.end(), 0);
            for (std::size_t k = 0; k < open.size(); k += W)
                for (std::size_t w = 0; w < W; ++w)
                    for (Word bits = open[k + w] & keep[w]; bits != 0; bits &= bits - 1)
                        ++counts[w * 32 + static_cast<std::size_t>(std::countr_zero(bits))];
            const auto best = static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
            chosen[best / 32] |= 1u << (best % 32);
            std::vector<Word> rest;
            for (std::size_t k = 0; k < open.size(); k += W)
                if (!((open[k + best / 32] >> (best % 32)) & 1u)) rest.insert(rest.end(), &open[k], &open[k] + W);
            open = std::move(rest);
        }
        for (std::size_t v = 0; v < n; ++v) {
            const Word bit = 1u << (v % 32);
            if (!(chosen[v / 32] & bit)) continue;
            chosen[v / 32] &= ~bit;
            if (!feasible(chosen.data(), outs.data(), cube)) chosen[v / 32] |= bit;
        }
        keep = chosen;
    }

    bool implicant(const Word* cube, std::uint32_t i) const {
        const PLA::PackedCover& R = *off[i];
        for (std::size_t k = 0; k < R.cubes; ++k)
            if (algebra.meets(cube, R.words.data() + 2 * W * k)) return false;
        return true;
    }

    // a contains b, inputs and outputs.
    bool contains(const Word* a, const Word* b) const noexcept {
        if (!algebra.holds(a, b)) return false;
        for (std::size_t w = 0; w < Wo; ++w)
            if (b[2 * W + w] & ~a[2 * W + w]) return false;
        return true;
    }

    // Cubes with rare literals first: they are the least likely to be
    // swallowed by others, so they get to swallow first.
    std::vector<std::size_t> byWeight(const std::vector<Word>& cubes, bool ascending) const {
        std::vector<std::uint32_t> ones(W * 32, 0), zeros(W * 32, 0);
        for (std::size_t k = 0; k < count(cubes); ++k) {
            const Word* c = at(cubes, k);
            for (std::size_t w = 0; w < W; ++w)
                for (Word bits = c[w]; bits != 0; bits &= bits - 1) {
                    const std::size_t v = w * 32 + static_cast<std::size_t>(std::countr_zero(bits));
                    ++((c[W + w] >> (v % 32)) & 1u ? ones : zeros)[v];
                }
        }
        std::vector<std::uint64_t> weight(count(cubes), 0);
        for (std::size_t k = 0; k < count(cubes); ++k) {
            const Word* c = at(cubes, k);
            for (std::size_t w = 0; w < W; ++w)
                for (Word bits = c[w]; bits != 0; bits &= bits - 1) {
                    const std::size_t v = w * 32 + static_cast<std::size_t>(std::countr_zero(bits));
                    weight[k] += ((c[W + w] >> (v % 32)) & 1u ? ones : zeros)[v];
                }
        }
        std::vector<std::size_t> order(count(cubes));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? weight[a] < weight[b] : weight[a] > weight[b];
        });
        return order;
    }

    void expandAll(std::vector<Word>& cubes) {
        std::vector<std::uint8_t> gone(count(cubes), 0);
        for (const std::size_t c : byWeight(cubes, true))
            if (!gone[c]) expand(cubes, c, gone, true);
        compact(cubes, gone);
    }

    // The cubes other than skip (and not gone) that meet cube.
    std::vector<std::size_t> meeting(const std::vector<Word>& cubes, const std::vector<std::uint8_t>& gone,
                                     std::size_t skip, const Word* cube) const {
        std::vector<std::size_t> near;
        for (std::size_t d = 0; d < count(cubes); ++d)
            if (d != skip && !gone[d] && algebra.meets(at(cubes, d), cube)) near.push_back(d);
        return near;
    }

    // The cubes of near driving output i and the output's don't-cares,
    // cofactored by cube.
    std::vector<Word> othersCofactor(const std::vector<Word>& cubes, const std::vector<std::size_t>& near,
                                     std::uint32_t i, const Word* cube) const {
        std::vector<Word> G;
        for (const std::size_t d : near)
            if (drives(at(cubes, d), i)) algebra.pushCofactor(G, at(cubes, d), cube);
        for (std::size_t k = 0; k < dc[i].size(); k += 2 * W)
            if (algebra.meets(&dc[i][k], cube)) algebra.pushCofactor(G, &dc[i][k], cube);
        return G;
    }

    bool redundant(const std::vector<Word>& cubes, const std::vector<std::uint8_t>& gone, std::size_t c) {
        const Word* cube = at(cubes, c);
        const std::vector<std::size_t> near = meeting(cubes, gone, c, cube);
        for (std::uint32_t i = 0; i < m; ++i)
            if (drives(cube, i) && !algebra.tautology(othersCofactor(cubes, near, i, cube))) return false;
        return true;
    }

    // Removes redundant cubes: a minimum cover of them where the exact table
    // fits its bounds; otherwise the ones no other set covers stay and of the
    // rest the smallest go first while the others still cover them, cubes
    // before firstNew tried first.
    void irredundant(std::vector<Word>& cubes, std::size_t firstNew) {
        std::vector<std::uint8_t> gone(count(cubes), 0);
        std::vector<std::size_t> candidates;
        for (std::size_t c = 0; c < count(cubes); ++c)
            if (redundant(cubes, gone, c)) candidates.push_back(c);
        // Cubes that are not redundant are in every cover of the cubes; with
        // at most one that is, the table has nothing to choose.
        if (candidates.size() <= 1) {
            for (const std::size_t c : candidates) gone[c] = 1;
            compact(cubes, gone);
            return;
        }
        if (exactIrredundant(cubes)) return;
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
            const bool oldA = firstNew > 0 && a < firstNew, oldB = firstNew > 0 && b < firstNew;
            if (oldA != oldB) return oldA;
            return algebra.literals(at(cubes, a)) > algebra.literals(at(cubes, b));
        });
        for (const std::size_t c : candidates)
            if (redundant(cubes, gone, c)) gone[c] = 1;
        compact(cubes, gone);
    }

    // The fewest cubes covering the on-set, by the exact covering table with
    // the cubes as its columns; false when the table outgrows its bounds.
    bool exactIrredundant(std::vector<Word>& cubes) {
        PLA columns(n, m, ParsePLAType("f"));
        for (std::size_t k = 0; k < count(cubes); ++k) columns.AppendTerm(termOf(at(cubes, k)));
        columns.BuildIndex();
        ExactTable table(source, columns);
        table.rowLimit = std::size_t{1} << 18;
        table.matrixLimit = std::size_t{1} << 22;
        table.deadline = deadline;
        if (!table.Build()) return false;
        const ExactOutcome outcome = table.Solve(DefaultExactMethod);
        std::vector<std::uint8_t> gone(count(cubes), 1);
        for (const std::uint32_t c : outcome.columns) gone[c] = 0;
        compact(cubes, gone);
        return true;
    }

    // Cube c shrunk to the smallest cube holding, per output, what only it
    // covers there; outputs where it covers nothing alone are dropped. False
    // when nothing is left.
    bool reduced(const std::vector<Word>& cubes, const std::vector<std::uint8_t>& gone, std::size_t c,
                 std::vector<Word>& out) {
        const Word* cube = at(cubes, c);
        out.assign(S, 0);
        std::vector<Word> part(2 * W);
        const std::vector<std::size_t> near = meeting(cubes, gone, c, cube);
        bool any = false;
        for (std::uint32_t i = 0; i < m; ++i) {
            if (!drives(cube, i)) continue;
            std::size_t budget = 2000;
            bool alone = true;
            try {
                alone = algebra.complementSupercube(othersCofactor(cubes, near, i, cube), part.data(), budget);
            } catch (const OverBudget&) {
                std::fill(part.begin(), part.end(), 0);
            }
            if (!alone) continue;
            // Within the cube: the part fixes the cube's literals too.
            for (std::size_t w = 0; w < W; ++w) {
                part[w] |= cube[w];
                part[W + w] = (part[W + w] & ~cube[w]) | cube[W + w];
            }
            if (!any) {
                std::copy(part.begin(), part.end(), out.begin());
            } else {
                for (std::size_t w = 0; w < W; ++w) {
                    const Word same = out[w] & part[w] & ~(out[W + w] ^ part[W + w]);
                    out[w] = same;
                    out[W + w] &= same;
                }
            }
            any = true;
            out[2 * W + i / 32] |= 1u << (i % 32);
        }
        return any;
    }

    // Each cube against the others as reduced so far, in the expansion's
    // order or the reverse.
    void reduceAll() {
        std::vector<std::uint8_t> gone(count(F), 0);
        std::vector<Word> cube;
        for (const std::size_t c : byWeight(F, !commonFirst)) {
            if (reduced(F, gone, c, cube))
                std::copy(cube.begin(), cube.end(), at(F, c));
            else
                gone[c] = 1;
        }
        compact(F, gone);
    }

    // Every cube reduced against all the others at once; primes swallowing
    // two or more of the reduced cubes join the cover, which is then made
    // irredundant, the old cubes going first. True when the cover shrank.
    bool lastGasp() {
        const std::vector<std::uint8_t> none(count(F), 0);
        std::vector<Word> small, cube;
        for (std::size_t c = 0; c < count(F); ++c)
            if (reduced(F, none, c, cube)) small.insert(small.end(), cube.begin(), cube.end());
        std::vector<std::uint8_t> gone(count(small), 0);
        std::vector<Word> added;
        for (std::size_t c = 0; c < count(small); ++c) {
            if (gone[c]) continue;
            if (expand(small, c, gone, true) > 0) added.insert(added.end(), at(small, c), at(small, c) + S);
        }
        if (added.empty()) return false;
        std::vector<Word> trial = F;
        const std::size_t firstNew = count(trial);
        trial.insert(trial.end(), added.begin(), added.end());
        irredundant(trial, firstNew);
        if (!cheaper(trial, F)) return false;
        F = std::move(trial);
        return true;
    }

    // Each cube drops the outputs the others cover, then the literals its
    // remaining outputs allow.
    void makeSparse() {
        const std::vector<std::uint8_t> none(count(F), 0);
        for (const std::size_t c : byWeight(F, false)) {
            Word* cube = at(F, c);
            const std::vector<std::size_t> near = meeting(F, none, c, cube);
            bool dropped = false;
            for (std::uint32_t i = 0; i < m; ++i) {
                if (!drives(cube, i)) continue;
                cube[2 * W + i / 32] &= ~(1u << (i % 32));
                bool stillDriven = false;
                for (std::uint32_t j = 0; j < m && !stillDriven; ++j) stillDriven = drives(cube, j);
                if (stillDriven && algebra.tautology(othersCofactor(F, near, i, cube)))
                    dropped = true;
                else
                    cube[2 * W + i / 32] |= 1u << (i % 32);
            }
            if (dropped) {
                std::vector<std::uint8_t> keepAll(count(F), 0);
                expand(F, c, keepAll, false);
            }
        }
    }

    // Every on-set cube lies in the cover and the don't-cares of its output;
    // no cube meets the off-set of an output it drives.
    void check() {
        const std::vector<std::uint8_t> none(count(F), 0);
        std::vector<Word> q(2 * W);
        for (std::uint32_t i = 0; i < m; ++i) {
            for (std::size_t k = 0; k < count(F); ++k)
                if (drives(at(F, k), i) && !implicant(at(F, k), i))
                    throw RuntimeException("Refine: a term meets the off-set");
            for (const CubeStd& on : source.getOnSet(i)) {
                on.pack(q.data());
                if (!algebra.tautology(othersCofactor(F, meeting(F, none, count(F), q.data()), i, q.data())))
                    throw RuntimeException("Refine: the result is not a cover");
            }
        }
    }

    PLA& source;
    std::uint32_t n, m;
    std::size_t W, Wo, S;  // input words, output words, words per cube
    CubeAlgebra algebra;
    double deadline;
    std::vector<const PLA::PackedCover*> off;  // per output
    std::vector<std::vector<Word>> dc;         // per output, 2 W words per cube
    std::vector<Blocking> blocking;            // per output, for the cube being expanded
    std::size_t stamp = 0;
    // Expansion first drives every output the cube is an implicant of, then
    // raises literals; otherwise outputs come last. Neither is better on
    // every function: many outputs on small cubes, or fewer on larger ones.
    bool outputsFirst = false;
    // Reduction takes the cubes with literals common in the cover first.
    bool commonFirst = false;
    // Most candidates of an expansion step compared pairwise.
    static constexpr std::size_t pairwiseLimit = 256;
    std::vector<Word> F;  // the cover, S words per cube
};

}  // namespace

PLA MergedOnSet(PLA& source) {
    PLA out(source.nInputs, source.nOutputs, ParsePLAType("f"));
    std::vector<PLA::iterator> terms;
    std::unordered_map<std::string, std::size_t> byInputs;
    Term t(source.nInputs, source.nOutputs);
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) t.setOM_0(i);
    for (std::uint32_t i = 0; i < source.nOutputs; ++i)
        for (const CubeStd& c : source.getOnSet(i)) {
            auto [it, added] = byInputs.try_emplace(c.im(), terms.size());
            if (added) {
                t.setCube(c.im());
                terms.push_back(out.AppendTerm(t));
            }
            terms[it->second]->setOM_1(i);
        }
    return out;
}

Refine::Refine(PLA& src) : source(src) {}

PLA Refine::Run(const PLA& start) {
    const std::size_t W = (std::size_t{source.nInputs} + 31) / 32;
    const std::size_t S = 2 * W + (std::size_t{source.nOutputs} + 31) / 32;
    std::vector<Word> cubes;
    for (const Term& t : start.Terms()) Improver::pack(t, W, S, cubes);
    Improver improver(source, deadline);
    improver.load(cubes);
    passCount = improver.improve();
    return improver.result();
}

}  // namespace kaon
