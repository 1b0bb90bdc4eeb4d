// Unate recursive complement.
//
// The result order is part of the contract (callers walk the off-sets in
// order), so every step keeps the order of the textbook recursion. What
// differs is how the work is laid out, because wide functions spend their
// time and memory here:
//  - Both recursions run on an explicit stack of pending halves instead of
//    the call stack: their depth grows with the input count, and a function
//    with thousands of inputs must not depend on the thread's stack size.
//  - Covers are consumed as they are split: a cube moves into the one half it
//    belongs to, and only the cubes that belong to both halves are copied.
//  - Identical cubes are paired word-wise on the bit planes; large merges
//    pair them through a hash index instead of a quadratic scan.
#include "Kernel/Complement.h"

#include <algorithm>
#include <bit>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

using word = bitvector::word_type;

// Runs body and reports a failed allocation as the complement functions do.
template <class Body>
auto guarded(const char* function, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw RuntimeException(std::string(function) + ": Not enough memory.");
    }
}

// Bits of one word of a cube selected from its value and dc planes.
word fixedBits(word, word dc) noexcept { return ~dc; }
word oneBits(word value, word dc) noexcept { return value & ~dc; }
word zeroBits(word value, word dc) noexcept { return ~value & ~dc; }

// Calls visit(i), in ascending order, for every position i that select picks.
template <class Visit>
void forEachPosition(const CubeStd& c, word (*select)(word, word), Visit&& visit) {
    const bitvector& values = c.values();
    const std::size_t words = values.wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        word bits = select(values.data()[w], c.dcs().data()[w]);
        if (w + 1 == words) bits &= values.lastWordMask();
        for (; bits != 0; bits &= bits - 1)
            visit(static_cast<std::uint32_t>(w * bitvector::wordBits +
                                             static_cast<unsigned>(std::countr_zero(bits))));
    }
}

bool anyPosition(const CubeStd& c, word (*select)(word, word)) {
    const bitvector& values = c.values();
    const std::size_t words = values.wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        word bits = select(values.data()[w], c.dcs().data()[w]);
        if (w + 1 == words) bits &= values.lastWordMask();
        if (bits != 0) return true;
    }
    return false;
}

bool identical(const CubeStd& a, const CubeStd& b) noexcept {
    return a.values() == b.values() && a.dcs() == b.dcs();
}

std::uint64_t cubeHash(const CubeStd& c) noexcept {
    const bitvector& values = c.values();
    const std::size_t words = values.wordCount();
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (std::size_t w = 0; w < words; ++w) {
        word v = values.data()[w];
        word d = c.dcs().data()[w];
        if (w + 1 == words) {
            v &= values.lastWordMask();
            d &= values.lastWordMask();
        }
        h ^= (static_cast<std::uint64_t>(v) << 32) | d;
        h *= 0xFF51AFD7ED558CCDu;
        h ^= h >> 33;
    }
    return h;
}

void requireWidth(const SoPLA& F, const char* function) {
    for (const CubeStd& c : F)
        if (c.size() != F.nInputs) throw RuntimeException(std::string(function) + ": Incompatible PLAs.");
}

CubeStd allZeroRow(std::uint32_t n) {
    CubeStd row(n);
    for (std::uint32_t i = 0; i < n; ++i) row.setLit_0(i);
    return row;
}

// Below this many cube pairs a plain scan beats building a hash index.
constexpr std::size_t scanLimit = 256;

// Moves to R, in A's order, every cube of A that has an identical cube in B,
// and erases its partner: the first cube of B, in B's order, not yet paired.
// Identical partners are interchangeable, so which of the two is kept does
// not show in the result.
void movePairs(SoPLA& A, SoPLA& B, SoPLA& R) {
    if (A.empty() || B.empty()) return;
    if (A.size() * B.size() <= scanLimit) {
        for (auto a = A.begin(); a != A.end();) {
            const auto next = std::next(a);
            const auto b = std::find_if(B.begin(), B.end(), [&](const CubeStd& c) { return identical(*a, c); });
            if (b != B.end()) {
                B.EraseTerm(b);
                R.Splice(A, a);
            }
            a = next;
        }
        return;
    }
    // B's cubes sorted by hash; a stable sort keeps B's order among equal
    // hashes, and a paired entry is retired by pointing it at B.end().
    std::vector<std::pair<std::uint64_t, SoPLA::iterator>> index;
    index.reserve(B.size());
    for (auto b = B.begin(); b != B.end(); ++b) index.emplace_back(cubeHash(*b), b);
    std::stable_sort(index.begin(), index.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto a = A.begin(); a != A.end();) {
        const auto next = std::next(a);
        const std::uint64_t h = cubeHash(*a);
        auto entry = std::lower_bound(index.begin(), index.end(), h,
                                      [](const auto& x, std::uint64_t key) { return x.first < key; });
        for (; entry != index.end() && entry->first == h; ++entry) {
            if (entry->second == B.end() || !identical(*a, *entry->second)) continue;
            B.EraseTerm(entry->second);
            entry->second = B.end();
            R.Splice(A, a);
            break;
        }
        a = next;
    }
}

// A split of a binate cover that waits for the complements of its halves.
struct ShannonFrame {
    SoPLA F0;                // the x = '0' half, complemented after the x = '1' half
    SoPLA G1;                // complement of the x = '1' half, once known
    SoPLA commonComplement;  // complement of the common cube, appended last
    std::uint32_t x = 0;
    bool haveG1 = false;
};

// Splits F on x in place: F keeps the cubes that meet x = '0' and returns
// those that meet x = '1', both in F's order with x raised to '-'. Only the
// cubes without x, which belong to both halves, are copied.
SoPLA splitOn(SoPLA& F, std::uint32_t x) {
    SoPLA F1 = F.CopyHeader();
    for (auto it = F.begin(); it != F.end();) {
        const auto next = std::next(it);
        switch (it->lit(x)) {
            case '1':
                it->setLit_dc(x);
                F1.Splice(F, it);
                break;
            case '0':
                it->setLit_dc(x);
                break;
            default:
                F1.AppendTerm(*it);
                break;
        }
        it = next;
    }
    return F1;
}

// Complements F directly into done (true), or strips its common cube, splits
// it and pushes the split, leaving the x = '1' half in F (false).
bool complementOrSplit(SoPLA& F, SoPLA& done, std::vector<ShannonFrame>& pending) {
    UnateInfo info;
    if (!IsUnate(F, info)) {
        done = UnateComplement(F);
        F.Clear();
        return true;
    }
    if (info.hasFullCube) {
        done = F.CopyHeader();
        F.Clear();
        return true;
    }
    ShannonFrame frame;
    frame.x = static_cast<std::uint32_t>(info.splitVar);
    frame.commonComplement = F.CopyHeader();
    if (anyPosition(info.commonCube, fixedBits)) {
        SoPLA common = F.CopyHeader();
        common.AppendTerm(info.commonCube);
        frame.commonComplement = UnateComplement(common);
        std::vector<std::uint32_t> fixed;
        forEachPosition(info.commonCube, fixedBits, [&](std::uint32_t i) { fixed.push_back(i); });
        for (CubeStd& c : F)
            for (std::uint32_t i : fixed) c.setLit_dc(i);
    }
    SoPLA F1 = splitOn(F, frame.x);
    frame.F0 = std::move(F);
    F = std::move(F1);
    pending.push_back(std::move(frame));
    return false;
}

// A split of a personality matrix that waits for the complements of its halves.
struct PersFrame {
    SoPLA M1;  // every row with x removed, complemented after the rows lacking x
    SoPLA K0;  // complement of the rows lacking x, once known
    std::uint32_t x = 0;
    bool haveK0 = false;
};

// The cases of a personality matrix that need no split.
bool persLeaf(const SoPLA& M, SoPLA& done) {
    done = M.CopyHeader();
    if (M.empty()) {
        done.AppendTerm(allZeroRow(M.nInputs));
        return true;
    }
    for (const CubeStd& row : M)
        if (!anyPosition(row, oneBits)) return true;
    if (M.size() == 1) {
        done = Demorgan(M, M.front());
        return true;
    }
    return false;
}

}  // namespace

SoPLA PLAComplement(const SoPLA& F) {
    return guarded("PLAComplement", [&] {
        SoPLA copy = F.CopyHeader();
        for (const CubeStd& c : F) copy.AppendTerm(CubeStd::inputPartOf(c));
        return SingleOutputComplement(copy);
    });
}

SoPLA SingleOutputComplement(SoPLA& F) {
    return guarded("SingleOutputComplement", [&] {
        std::vector<ShannonFrame> pending;
        SoPLA cover = F.CopyHeader();
        cover.Splice(F);
        for (;;) {
            SoPLA done;
            while (!complementOrSplit(cover, done, pending)) {
            }
            for (;;) {
                if (pending.empty()) return done;
                ShannonFrame& top = pending.back();
                if (!top.haveG1) {
                    top.G1 = std::move(done);
                    top.haveG1 = true;
                    cover = std::move(top.F0);
                    break;
                }
                SoPLA merged = MergeWithContainment(done, top.G1, top.x);
                merged.Splice(top.commonComplement);
                done = std::move(merged);
                pending.pop_back();
            }
        }
    });
}

bool IsUnate(const SoPLA& F, UnateInfo& info) {
    return guarded("IsUnate", [&] {
        if (F.size() < 2) return false;
        requireWidth(F, "IsUnate");
        const std::uint32_t n = F.nInputs;
        const std::size_t m = F.size();
        std::vector<std::size_t> zeros(n, 0), ones(n, 0);
        for (const CubeStd& c : F) {
            if (!anyPosition(c, fixedBits)) {
                info = UnateInfo{CubeStd(n), 0, true};
                return true;
            }
            forEachPosition(c, zeroBits, [&](std::uint32_t i) { ++zeros[i]; });
            forEachPosition(c, oneBits, [&](std::uint32_t i) { ++ones[i]; });
        }
        CubeStd common(n);
        std::size_t maxLo = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            maxLo = std::max(maxLo, std::min(zeros[i], ones[i]));
            if (zeros[i] == m)
                common.setLit_0(i);
            else if (ones[i] == m)
                common.setLit_1(i);
        }
        if (maxLo == 0) return false;
        std::uint32_t x = 0;
        while (zeros[x] == 0 || ones[x] == 0) ++x;
        std::size_t best = zeros[x] + ones[x];
        for (std::uint32_t i = x + 1; i < n; ++i) {
            if (zeros[i] > 0 && ones[i] > 0 && zeros[i] + ones[i] > best) {
                x = i;
                best = zeros[i] + ones[i];
            }
        }
        info = UnateInfo{std::move(common), static_cast<std::int32_t>(x), false};
        return true;
    });
}

SoPLA UnateComplement(const SoPLA& F) {
    return guarded("UnateComplement", [&] {
        SoPLA M = GeneratePersonalMatrix(F);
        const CubeStd p = Monotone(F);
        const SoPLA K = Pers_Unate_Complement(M);
        return Translate(K, p);
    });
}

SoPLA GeneratePersonalMatrix(const SoPLA& F) {
    return guarded("GeneratePersonalMatrix", [&] {
        SoPLA M = F.CopyHeader();
        if (F.empty()) return M;
        const CubeStd zero = allZeroRow(F.nInputs);
        for (const CubeStd& c : F) {
            CubeStd row = zero;
            forEachPosition(c, fixedBits, [&](std::uint32_t i) { row.setLit_1(i); });
            M.AppendTerm(std::move(row));
        }
        return M;
    });
}

CubeStd Monotone(const SoPLA& F) {
    return guarded("Monotone", [&] {
        CubeStd p(F.nInputs);
        for (const CubeStd& c : F) {
            forEachPosition(c, zeroBits, [&](std::uint32_t i) { p.setLit_0(i); });
            forEachPosition(c, oneBits, [&](std::uint32_t i) { p.setLit_1(i); });
        }
        return p;
    });
}

SoPLA Pers_Unate_Complement(SoPLA& M) {
    return guarded("Pers_Unate_Complement", [&] {
        std::vector<PersFrame> pending;
        SoPLA matrix = M.CopyHeader();
        matrix.Splice(M);
        for (;;) {
            SoPLA done;
            while (!persLeaf(matrix, done)) {
                const auto x = static_cast<std::uint32_t>(UnateComplement_SplitSelect(matrix));
                SoPLA M0 = PersCofactiors(matrix, x, false);
                for (CubeStd& row : matrix) row.setLit_0(x);
                pending.push_back(PersFrame{std::move(matrix), SoPLA(), x, false});
                matrix = std::move(M0);
            }
            for (;;) {
                if (pending.empty()) return done;
                PersFrame& top = pending.back();
                if (!top.haveK0) {
                    top.K0 = std::move(done);
                    top.haveK0 = true;
                    matrix = std::move(top.M1);
                    break;
                }
                SoPLA merged = top.K0.CopyHeader();
                movePairs(top.K0, done, merged);
                for (CubeStd& row : top.K0) row.setLit_1(top.x);
                merged.Splice(top.K0);
                merged.Splice(done);
                done = std::move(merged);
                pending.pop_back();
            }
        }
    });
}

std::int32_t UnateComplement_SplitSelect(const SoPLA& M) {
    return guarded("UnateComplement_SplitSelect", [&] {
        requireWidth(M, "UnateComplement_SplitSelect");
        const CubeStd* chosen = nullptr;
        for (const CubeStd& row : M)
            if (anyPosition(row, zeroBits)) chosen = &row;
        // Every row full: the rows are all alike, every variable is present in
        // each of them and any one is a sound split. Variable 0 is what the
        // rule below gives when every variable is a candidate with the same
        // count.
        if (chosen == nullptr) return std::int32_t{0};
        std::vector<std::size_t> count(M.nInputs, 0);
        std::vector<bool> candidate(M.nInputs, false);
        forEachPosition(*chosen, oneBits, [&](std::uint32_t i) { candidate[i] = true; });
        for (const CubeStd& row : M)
            forEachPosition(row, oneBits, [&](std::uint32_t i) {
                if (candidate[i]) ++count[i];
            });
        std::uint32_t best = 0;
        std::size_t bestCount = 0;
        for (std::uint32_t i = 0; i < M.nInputs; ++i) {
            if (candidate[i] && count[i] > bestCount) {
                best = i;
                bestCount = count[i];
            }
        }
        return static_cast<std::int32_t>(best);
    });
}

SoPLA PersCofactiors(const SoPLA& M, std::uint32_t x, bool keepAll) {
    return guarded("PersCofactiors", [&] {
        if (x >= M.nInputs) throw RuntimeException("PersCofactiors: Invalid argument.");
        SoPLA R = M.CopyHeader();
        for (const CubeStd& row : M) {
            if (keepAll) {
                R.AppendTerm(row)->setLit_0(x);
            } else if (row.getLit2(x) == 0) {
                R.AppendTerm(row);
            }
        }
        return R;
    });
}

SoPLA Demorgan(const SoPLA& M, const CubeStd& row) {
    return guarded("Demorgan", [&] {
        SoPLA R = M.CopyHeader();
        if (!anyPosition(row, oneBits)) return R;
        const CubeStd zero = allZeroRow(M.nInputs);
        forEachPosition(row, oneBits, [&](std::uint32_t i) { R.AppendTerm(zero)->setLit_1(i); });
        return R;
    });
}

SoPLA Translate(const SoPLA& K, const CubeStd& p) {
    return guarded("Translate", [&] {
        SoPLA R = K.CopyHeader();
        for (const CubeStd& row : K) {
            CubeStd c(K.nInputs);
            forEachPosition(row, oneBits, [&](std::uint32_t i) {
                switch (p.getLit2(i)) {
                    case 0: c.setLit_1(i); break;
                    case 1: c.setLit_0(i); break;
                    default: break;
                }
            });
            R.AppendTerm(std::move(c));
        }
        return R;
    });
}

SoPLA MergeWithContainment(SoPLA& G0, SoPLA& G1, std::uint32_t x) {
    return guarded("MergeWithContainment", [&] {
        if (G0.nInputs != G1.nInputs) throw RuntimeException("MergeWithContainment: Incompatible PLAs.");
        SoPLA R = G0.CopyHeader();
        movePairs(G0, G1, R);
        for (CubeStd& c : G0) c.setLit_0(x);
        for (CubeStd& c : G1) c.setLit_1(x);
        R.Splice(G0);
        R.Splice(G1);
        return R;
    });
}

}  // namespace kaon
