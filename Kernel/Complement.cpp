// Unate recursive complement.
//
// The result order is part of the contract (callers walk the off-sets in
// order), so every step keeps the order of the textbook recursion. What
// differs is how the work is laid out, because wide functions spend their
// time and memory here:
//  - Cubes live once, as fixed-width bit planes in one store; covers are
//    lists of cube numbers. A cofactor never rewrites or copies a cube: it
//    drops the cubes that miss the cofactoring literals and removes those
//    variables from a mask of live variables that goes with the cover. Both
//    halves of a split share the cubes that lack the split variable.
//  - The unate complement reads the personality matrix straight from the
//    cubes under the same mask (a row has '1' where a live literal is fixed).
//  - Each cube lists the plane words that hold its fixed literals, so the
//    sparse cubes of wide functions cost their literals, not their width.
//  - Both recursions run on an explicit stack of pending halves instead of
//    the call stack: their depth grows with the input count, and a wide
//    function must not depend on the thread's stack size.
//  - Identical cubes are paired word-wise; large merges pair them through a
//    hash table of chains instead of a quadratic scan or a sorted index.
// The functions of the header are thin adapters over this engine, except the
// few small steps that the engine folds into its masks.
#include "Kernel/Complement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

using word = bitvector::word_type;
using Ids = std::vector<std::uint32_t>;
using Mask = std::vector<word>;
constexpr unsigned wordBits = bitvector::wordBits;

// Runs body and reports a failed allocation as the complement functions do.
template <class Body>
auto guarded(const char* function, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw RuntimeException(std::string(function) + ": Not enough memory.");
    }
}

std::size_t wordsFor(std::uint32_t n) { return (static_cast<std::size_t>(n) + wordBits - 1) / wordBits; }
bool testBit(const word* w, std::uint32_t i) { return (w[i / wordBits] >> (i % wordBits)) & 1u; }
void setBit(word* w, std::uint32_t i) { w[i / wordBits] |= word{1} << (i % wordBits); }
void clearBit(word* w, std::uint32_t i) { w[i / wordBits] &= ~(word{1} << (i % wordBits)); }

// Calls visit(i) for every set bit i of bits (one word at position w).
template <class Visit>
void forEachBit(std::size_t w, word bits, Visit&& visit) {
    for (; bits != 0; bits &= bits - 1)
        visit(static_cast<std::uint32_t>(w * wordBits + static_cast<unsigned>(std::countr_zero(bits))));
}

// Words one store may hold. Some functions have complements no memory can
// hold (a sum of k products over disjoint pairs of variables has 2^k cubes);
// they must end with an error, not exhaust the machine until the kernel kills
// the process. The default is a thousand times the largest off-set of the
// benchmark functions and leaves room to export what fits.
std::size_t storeWordLimit = std::size_t{1} << 26;

// Rows of a fixed number of words, numbered; freed numbers are reused.
class RowStore {
public:
    explicit RowStore(std::size_t wordsPerRow) : stride(wordsPerRow) {}

    // A new all-zero row. Pointers from row() do not survive it.
    std::uint32_t add() {
        if (!freed.empty()) {
            const std::uint32_t id = freed.back();
            freed.pop_back();
            std::fill_n(row(id), stride, word{0});
            return id;
        }
        if (words.size() + stride > storeWordLimit) throw std::bad_alloc();
        const auto id = static_cast<std::uint32_t>(words.size() / stride);
        words.resize(words.size() + stride, 0);
        return id;
    }
    void release(std::uint32_t id) { freed.push_back(id); }
    word* row(std::uint32_t id) { return words.data() + id * stride; }
    const word* row(std::uint32_t id) const { return words.data() + id * stride; }
    // A plain loop: rows are a few words, too short for a call to memcmp.
    bool same(std::uint32_t a, std::uint32_t b) const {
        const word* p = row(a);
        const word* q = row(b);
        for (std::size_t k = 0; k < stride; ++k)
            if (p[k] != q[k]) return false;
        return true;
    }
    // Two words a step: the rows of narrow functions are two or four words.
    std::uint64_t hash(std::uint32_t id) const {
        const word* w = row(id);
        std::uint64_t h = 0x9E3779B97F4A7C15u;
        std::size_t k = 0;
        for (; k + 2 <= stride; k += 2) {
            h = (h ^ (w[k] | std::uint64_t{w[k + 1]} << wordBits)) * 0xFF51AFD7ED558CCDu;
            h ^= h >> 29;
        }
        if (k < stride) {
            h = (h ^ w[k]) * 0xFF51AFD7ED558CCDu;
            h ^= h >> 29;
        }
        return h;
    }

private:
    std::size_t stride;
    std::vector<word> words;
    Ids freed;
};

// Empties a merged half. A large one gives its storage back: kept in a
// popped frame for reuse, the halves near the top of a large complement would
// hold as much again as the complement itself. A small one keeps it, as most
// halves are small and the next leaf would allocate it again.
void release(Ids& half) {
    constexpr std::size_t keptCapacity = 256;
    if (half.capacity() > keptCapacity)
        Ids().swap(half);
    else
        half.clear();
}

// Below this many row pairs a plain scan beats building a hash index.
constexpr std::size_t scanLimit = 256;

// B's positions chained by hash slot, each chain in B's order. Kept between
// merges, as a complement makes millions of them; given back once the
// complement is done, before its cubes are exported.
struct PairIndex {
    std::vector<std::uint32_t> chainHead, chainNext;
    std::vector<std::uint64_t> chainHash;
};

// Moves to R, in A's order, every row of A that has an identical row in B,
// and releases its partner: the first row of B, in B's order, not yet paired.
// Identical partners are interchangeable, so which of the two is kept does
// not show in the result. A and B keep their other rows, in order.
void movePairs(RowStore& store, Ids& A, Ids& B, Ids& R, PairIndex& index) {
    if (A.empty() || B.empty()) return;
    constexpr std::uint32_t gone = ~std::uint32_t{0};
    std::size_t keptA = 0;
    if (A.size() * B.size() <= scanLimit) {
        for (std::uint32_t a : A) {
            const auto b = std::find_if(B.begin(), B.end(),
                                        [&](std::uint32_t id) { return id != gone && store.same(a, id); });
            if (b == B.end()) {
                A[keptA++] = a;
                continue;
            }
            store.release(*b);
            *b = gone;
            R.push_back(a);
        }
    } else {
        // Chains in B's order, so the first identical row found is B's first.
        const std::size_t slots = std::bit_ceil(B.size());
        std::vector<std::uint32_t>& chainHead = index.chainHead;
        std::vector<std::uint32_t>& chainNext = index.chainNext;
        std::vector<std::uint64_t>& chainHash = index.chainHash;
        chainHead.assign(slots, gone);
        chainNext.resize(B.size());
        chainHash.resize(B.size());
        for (std::size_t k = B.size(); k-- > 0;) {
            const std::uint64_t h = store.hash(B[k]);
            const std::size_t slot = h & (slots - 1);
            chainHash[k] = h;
            chainNext[k] = chainHead[slot];
            chainHead[slot] = static_cast<std::uint32_t>(k);
        }
        for (std::uint32_t a : A) {
            const std::uint64_t h = store.hash(a);
            bool paired = false;
            for (std::uint32_t k = chainHead[h & (slots - 1)]; k != gone; k = chainNext[k]) {
                std::uint32_t& b = B[k];
                if (chainHash[k] != h || b == gone || !store.same(a, b)) continue;
                store.release(b);
                b = gone;
                R.push_back(a);
                paired = true;
                break;
            }
            if (!paired) A[keptA++] = a;
        }
    }
    A.resize(keptA);
    B.erase(std::remove(B.begin(), B.end(), gone), B.end());
}

// Counts per variable held as bit planes (plane j, word w: bit j of the
// counts of word w's variables), for the split choices. Adding a word of
// variables ripples its carries up the planes, and the variable with the
// largest count is found plane by plane from the top, a few words of work
// where counting literal by literal costs one step per literal.
class PlaneCounts {
public:
    explicit PlaneCounts(std::size_t words) : W(words) {}
    // Room for counts up to most, all zero.
    void reset(std::size_t most) {
        planes = static_cast<std::size_t>(std::bit_width(most));
        if (bits.size() < W * planes) bits.resize(W * planes);
        std::fill_n(bits.begin(), W * planes, word{0});
    }
    void add(std::size_t w, word x) {
        for (word* c = bits.data() + w; x != 0; c += W) {
            const word carry = *c & x;
            *c ^= x;
            x = carry;
        }
    }
    // The lowest variable of candidates (narrowed in place) with the largest
    // count; 0 if there are none.
    std::uint32_t lowestLargest(Mask& candidates) const {
        for (std::size_t j = planes; j-- > 0;) {
            const word* plane = bits.data() + j * W;
            bool any = false;
            for (std::size_t w = 0; w < W && !any; ++w) any = (candidates[w] & plane[w]) != 0;
            if (any)
                for (std::size_t w = 0; w < W; ++w) candidates[w] &= plane[w];
        }
        for (std::size_t w = 0; w < W; ++w)
            if (candidates[w] != 0)
                return static_cast<std::uint32_t>(w * wordBits + static_cast<unsigned>(std::countr_zero(candidates[w])));
        return 0;
    }

private:
    std::size_t W, planes = 0;
    Mask bits;
};

// What IsUnate finds out about a cover.
struct Analysis {
    enum Kind { Unate, FullCube, Binate } kind = Unate;
    std::uint32_t splitVar = 0;
    Mask commonValue, commonFixed;  // the common cube's planes
};

// A split of a binate cover that waits for the complements of its halves.
struct ShannonFrame {
    Ids F0;      // the x = '0' half, complemented after the x = '1' half
    Ids G1;      // complement of the x = '1' half, once known
    Ids common;  // complement of the common cube, appended last
    std::uint32_t x = 0;
    bool haveG1 = false;
    void reset() {
        F0.clear();
        G1.clear();
        common.clear();
        haveG1 = false;
    }
};

// A split of a personality matrix that waits for the complements of its halves.
struct PersFrame {
    Ids M1;  // every row, complemented after the rows that lack x
    Ids K0;  // complement of the rows that lack x, once known
    std::uint32_t x = 0;
    bool haveK0 = false;
    void reset() {
        M1.clear();
        K0.clear();
        haveK0 = false;
    }
};

// Pending splits, deepest last, each with the live variables of its halves.
// Frames and their lists are kept when popped and reused by the next push, so
// a recursion allocates only while it first reaches a depth.
template <class Frame>
class SplitStack {
public:
    explicit SplitStack(std::size_t words) : W(words) {}
    bool empty() const { return depth == 0; }
    Frame& push(const Mask& live) {
        if (depth == frames.size()) frames.emplace_back();
        Frame& f = frames[depth];
        f.reset();
        lives.resize((depth + 1) * W);
        std::copy(live.begin(), live.end(), lives.begin() + static_cast<std::ptrdiff_t>(depth * W));
        ++depth;
        return f;
    }
    Frame& top() { return frames[depth - 1]; }
    void restoreLive(Mask& live) const {
        const auto from = lives.begin() + static_cast<std::ptrdiff_t>((depth - 1) * W);
        std::copy(from, from + static_cast<std::ptrdiff_t>(W), live.begin());
    }
    void pop() { --depth; }

private:
    std::size_t W;
    std::vector<Frame> frames;
    std::size_t depth = 0;
    Mask lives;
};

// The complement engine for covers of n inputs. Input cubes are stored as
// value and dc planes; result cubes likewise; personality rows as one plane
// of present variables.
class Engine {
public:
    explicit Engine(std::uint32_t width)
        : n(width), W(wordsFor(width)), inputs(2 * W), results(2 * W), rows(W), full(W, ~word{0}),
          counts(W), scan(W), binateVars(W), count(width, 0), shannon(W), pers(W) {
        found.commonValue.resize(W);
        found.commonFixed.resize(W);
        if (W > 0) full.back() = bitvector::maskFor(n);
    }

    std::uint32_t addCube(const CubeStd& c) { return listWords(put(inputs, c)); }
    // A personality row: its '1's are stored as fixed literals.
    std::uint32_t addRow(const CubeStd& r) {
        const std::uint32_t id = inputs.add();
        word* p = inputs.row(id);
        for (std::size_t w = 0; w < W; ++w) {
            p[w] = r.values().data()[w] & ~r.dcs().data()[w] & full[w];
            p[W + w] = ~p[w] & full[w];
        }
        return listWords(id);
    }
    std::uint32_t addResult(const CubeStd& c) { return put(results, c); }
    const Mask& allLive() const { return full; }

    // Each of these leaves its result in out.
    const Analysis& analyse(const Ids& F, const Mask& live);
    void complement(Ids F, Mask live, Ids& out);
    void unateComplement(const Ids& F, const Mask& live, Ids& out);
    void persComplement(const Ids& M, const Mask& live, Ids& out);
    std::uint32_t splitSelect(const Ids& M, const Mask& live);
    // Merges the complements of the halves of a split on x into G0.
    void mergeHalves(Ids& G0, Ids& G1, std::uint32_t x);

    SoPLA exportResults(const Ids& ids) const;
    SoPLA exportRows(const Ids& ids) const;
    CubeStd cubeOf(const word* value, const word* fixed) const;

private:
    static std::uint32_t put(RowStore& store, const CubeStd& c);
    // The words at(0), ..., at(W - 1) as one, for at most 64 inputs.
    template <class At>
    std::uint64_t narrow(const At& at) const {
        std::uint64_t r = 0;
        for (std::size_t w = 0; w < W; ++w) r |= std::uint64_t{at(w)} << (wordBits * w);
        return r;
    }
    const Analysis& analyseNarrow(const Ids& F, const Mask& live);
    std::uint32_t listWords(std::uint32_t id);
    // The words of input cube id that hold fixed literals, ascending.
    std::span<const std::uint32_t> fixedWords(std::uint32_t id) const {
        return {wordList.data() + wordStart[id], wordStart[id + 1] - wordStart[id]};
    }
    // Live fixed literals of input cube id in word w: the personality row.
    word present(std::uint32_t id, std::size_t w, const Mask& live) const {
        return ~inputs.row(id)[W + w] & live[w];
    }
    word value(std::uint32_t id, std::size_t w) const { return inputs.row(id)[w]; }
    bool hasPresent(std::uint32_t id, const Mask& live) const {
        for (std::uint32_t w : fixedWords(id))
            if (present(id, w, live) != 0) return true;
        return false;
    }
    void complementOfCommon(Ids& out);
    // persComplement for at most 64 variables, on rows held as masks of
    // their present variables. Most unate leaves are two or three rows, for
    // which the general recursion's lists, frames and stores cost many times
    // the work itself. Same decisions, same order. The matrix is the rows
    // [first, first + m) of narrowRows; its complement is appended there.
    void narrowPers(std::size_t first, std::size_t m, std::uint64_t live);
    std::uint32_t narrowSplit(std::size_t first, std::size_t m, std::uint64_t live) const;
    // Replaces the complements K0 = [k0, k1) and K1 = [k1, end) of narrowRows
    // by their merge on xbit, as persComplement merges.
    void narrowMerge(std::size_t k0, std::size_t k1, std::uint64_t xbit);
    void checkNarrow() const;

    std::uint32_t n;
    std::size_t W;       // words per plane
    RowStore inputs;     // cubes of the cover (never changed)
    RowStore results;    // cubes of complements
    RowStore rows;       // rows of personality complements
    Mask full;           // every variable live
    std::vector<std::uint32_t> wordList;    // fixedWords of every input cube, in id order
    std::vector<std::size_t> wordStart{0};  // where each cube's words begin in wordList
    // With at most 64 inputs, each input cube's fixed literals and values as
    // one word each, in id order.
    std::vector<std::uint64_t> narrowFixed, narrowValue;

    // Scratch, kept to avoid allocating per recursion step.
    Analysis found;                        // the last analyse
    PlaneCounts counts;                    // analyse: literals per variable
    // analyse: per word, the literals of some and of every cube, and the
    // cubes with fixed literals there.
    struct WordScan {
        word anyOne = 0, anyZero = 0, allOne = ~word{0}, allZero = ~word{0};
        std::size_t cubes = 0;
    };
    std::vector<WordScan> scan;
    Mask binateVars;                       // analyse: the split candidates
    std::vector<std::size_t> count;        // splitSelect: rows per candidate variable, zero between calls
    SplitStack<ShannonFrame> shannon;
    SplitStack<PersFrame> pers;
    Ids half;                              // the half being split off
    Ids merged;                            // a merge under way
    PairIndex pairIndex;                   // a large merge's index
    Ids persRows, persDone;                // persComplement: current matrix, complement rows
    std::vector<std::uint64_t> narrowRows, narrowMerged;  // narrowPers: matrices and complements
    std::vector<std::uint8_t> narrowPaired;               // narrowMerge: rows of K0 then K1 paired
    std::vector<std::pair<std::uint64_t, std::uint32_t>> narrowIndex;  // narrowMerge: K1 sorted
    std::vector<std::uint32_t> narrowNext;                // narrowMerge: next unpaired of each run
    Mask persLive, polarityFixed, polarityValue;
};

std::uint32_t Engine::put(RowStore& store, const CubeStd& c) {
    const std::uint32_t id = store.add();
    word* p = store.row(id);
    const std::size_t words = c.values().wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        const word mask = w + 1 == words ? c.values().lastWordMask() : ~word{0};
        p[w] = c.values().data()[w] & ~c.dcs().data()[w] & mask;
        p[words + w] = c.dcs().data()[w] & mask;
    }
    return id;
}

std::uint32_t Engine::listWords(std::uint32_t id) {
    const word* dc = inputs.row(id) + W;
    for (std::size_t w = 0; w < W; ++w)
        if ((~dc[w] & full[w]) != 0) wordList.push_back(static_cast<std::uint32_t>(w));
    wordStart.push_back(wordList.size());
    if (W <= 2) {
        narrowFixed.push_back(narrow([&](std::size_t w) { return ~dc[w] & full[w]; }));
        narrowValue.push_back(narrow([&](std::size_t w) { return inputs.row(id)[w]; }));
    }
    return id;
}

CubeStd Engine::cubeOf(const word* value, const word* fixed) const {
    CubeStd c(n);
    for (std::size_t w = 0; w < W; ++w)
        forEachBit(w, fixed[w], [&](std::uint32_t i) {
            if (testBit(value, i))
                c.setLit_1(i);
            else
                c.setLit_0(i);
        });
    return c;
}

SoPLA Engine::exportResults(const Ids& ids) const {
    SoPLA R;
    R.nInputs = n;
    Mask fixed(W);
    for (std::uint32_t id : ids) {
        const word* p = results.row(id);
        for (std::size_t w = 0; w < W; ++w) fixed[w] = ~p[W + w] & full[w];
        R.AppendTerm(cubeOf(p, fixed.data()));
    }
    return R;
}

SoPLA Engine::exportRows(const Ids& ids) const {
    SoPLA R;
    R.nInputs = n;
    for (std::uint32_t id : ids) R.AppendTerm(cubeOf(rows.row(id), full.data()));
    return R;
}

const Analysis& Engine::analyse(const Ids& F, const Mask& live) {
    found.kind = Analysis::Unate;
    if (F.size() < 2) return found;
    if (W <= 2) return analyseNarrow(F, live);
    // Covers are mostly a few cubes here, so the scratch is filled in place
    // rather than reallocated per call.
    const std::size_t m = F.size();
    counts.reset(m);
    for (WordScan& s : scan) s = WordScan{};
    for (std::uint32_t id : F) {
        bool anyLiteral = false;
        for (std::uint32_t w : fixedWords(id)) {
            const word p = present(id, w, live);
            const word one = p & value(id, w);
            WordScan& s = scan[w];
            anyLiteral = anyLiteral || p != 0;
            s.anyOne |= one;
            s.anyZero |= p & ~one;
            s.allOne &= one;
            s.allZero &= p & ~one;
            ++s.cubes;
            counts.add(w, p);
        }
        if (!anyLiteral) {
            found.kind = Analysis::FullCube;
            return found;
        }
    }
    bool binate = false;
    for (std::size_t w = 0; w < W; ++w) {
        const WordScan& s = scan[w];
        // A cube without fixed literals in w has none of w's literals.
        const bool inAll = s.cubes == m;
        found.commonFixed[w] = inAll ? s.allOne | s.allZero : 0;
        found.commonValue[w] = inAll ? s.allOne : 0;
        binateVars[w] = s.anyOne & s.anyZero;
        binate = binate || binateVars[w] != 0;
    }
    if (!binate) return found;
    // The binate variable with the most literals; ties go to the lowest.
    found.splitVar = counts.lowestLargest(binateVars);
    found.kind = Analysis::Binate;
    return found;
}

// analyse on one word per cube: the same findings.
const Analysis& Engine::analyseNarrow(const Ids& F, const Mask& live) {
    const std::uint64_t live64 = narrow([&](std::size_t w) { return live[w]; });
    // Counts per variable as bit planes, as PlaneCounts holds them.
    std::array<std::uint64_t, 64> planes;
    const auto planeCount = static_cast<std::size_t>(std::bit_width(F.size()));
    std::fill_n(planes.begin(), planeCount, std::uint64_t{0});
    std::uint64_t anyOne = 0, anyZero = 0, allOne = ~std::uint64_t{0}, allZero = ~std::uint64_t{0};
    for (std::uint32_t id : F) {
        const std::uint64_t p = narrowFixed[id] & live64;
        if (p == 0) {
            found.kind = Analysis::FullCube;
            return found;
        }
        const std::uint64_t one = p & narrowValue[id];
        anyOne |= one;
        anyZero |= p & ~one;
        allOne &= one;
        allZero &= p & ~one;
        // Through every plane: where the carry stops is data, and a branch
        // on it is mispredicted.
        std::uint64_t x = p;
        for (std::size_t j = 0; j < planeCount; ++j) {
            const std::uint64_t carry = planes[j] & x;
            planes[j] ^= x;
            x = carry;
        }
    }
    for (std::size_t w = 0; w < W; ++w) {
        found.commonFixed[w] = static_cast<word>((allOne | allZero) >> (wordBits * w));
        found.commonValue[w] = static_cast<word>(allOne >> (wordBits * w));
    }
    std::uint64_t candidates = anyOne & anyZero;
    if (candidates == 0) return found;
    // The binate variable with the most literals; ties go to the lowest.
    for (std::size_t j = planeCount; j-- > 0;)
        if ((candidates & planes[j]) != 0) candidates &= planes[j];
    found.splitVar = static_cast<std::uint32_t>(std::countr_zero(candidates));
    found.kind = Analysis::Binate;
    return found;
}

// One cube per literal of the common cube, ascending, with the opposite literal.
void Engine::complementOfCommon(Ids& out) {
    out.clear();
    for (std::size_t w = 0; w < W; ++w)
        forEachBit(w, found.commonFixed[w], [&](std::uint32_t i) {
            const std::uint32_t id = results.add();
            word* p = results.row(id);
            std::copy(full.begin(), full.end(), p + W);
            clearBit(p + W, i);
            if (!testBit(found.commonValue.data(), i)) setBit(p, i);
            out.push_back(id);
        });
}

void Engine::mergeHalves(Ids& G0, Ids& G1, std::uint32_t x) {
    merged.clear();
    movePairs(results, G0, G1, merged, pairIndex);
    for (std::uint32_t id : G0) {
        clearBit(results.row(id), x);
        clearBit(results.row(id) + W, x);
    }
    for (std::uint32_t id : G1) {
        setBit(results.row(id), x);
        clearBit(results.row(id) + W, x);
    }
    merged.insert(merged.end(), G0.begin(), G0.end());
    merged.insert(merged.end(), G1.begin(), G1.end());
    G0.swap(merged);
}

void Engine::complement(Ids F, Mask live, Ids& out) {
    for (;;) {
        // Down the x = '1' halves until a cover is complemented directly.
        for (;;) {
            const Analysis& a = analyse(F, live);
            if (a.kind == Analysis::Unate) {
                unateComplement(F, live, out);
                break;
            }
            if (a.kind == Analysis::FullCube) {
                out.clear();
                break;
            }
            // Cofactoring by the common cube and by x only retires variables:
            // every cube has the common literals, and a cube meets x = v
            // unless its literal there is the opposite of v.
            const std::uint32_t x = a.splitVar;
            const std::size_t xw = x / wordBits;
            const word xbit = word{1} << (x % wordBits);
            for (std::size_t w = 0; w < W; ++w) live[w] &= ~a.commonFixed[w];
            live[xw] &= ~xbit;
            ShannonFrame& frame = shannon.push(live);
            frame.x = x;
            complementOfCommon(frame.common);
            // Each cube written to both halves, kept where it belongs: the
            // test goes either way for the cubes of many-piece covers, and a
            // branch on it is mispredicted half the time.
            half.resize(F.size());
            frame.F0.resize(F.size());
            std::size_t ones = 0, zeros = 0;
            for (std::uint32_t id : F) {
                const bool fixed = (~inputs.row(id)[W + xw] & xbit) != 0;
                const bool one = (value(id, xw) & xbit) != 0;
                half[ones] = id;
                ones += !fixed || one ? 1 : 0;
                frame.F0[zeros] = id;
                zeros += !fixed || !one ? 1 : 0;
            }
            half.resize(ones);
            frame.F0.resize(zeros);
            F.swap(half);
        }
        // Up through the splits whose both halves are done.
        for (;;) {
            if (shannon.empty()) {
                pairIndex = PairIndex{};
                return;
            }
            ShannonFrame& top = shannon.top();
            if (!top.haveG1) {
                top.G1.swap(out);
                top.haveG1 = true;
                F.swap(top.F0);
                shannon.restoreLive(live);
                break;
            }
            mergeHalves(out, top.G1, top.x);
            out.insert(out.end(), top.common.begin(), top.common.end());
            release(top.G1);
            shannon.pop();
        }
    }
}

void Engine::unateComplement(const Ids& F, const Mask& live, Ids& out) {
    // The polarity cube: in a unate cover every fixed literal of a variable
    // agrees, so the union of the cubes' literals is it.
    polarityFixed.assign(W, 0);
    polarityValue.assign(W, 0);
    for (std::uint32_t id : F)
        for (std::uint32_t w : fixedWords(id)) {
            const word p = present(id, w, live);
            polarityFixed[w] |= p;
            polarityValue[w] = (polarityValue[w] & ~p) | (value(id, w) & p);
        }
    out.clear();
    if (W <= 2) {
        const std::uint64_t live64 = narrow([&](std::size_t w) { return live[w]; });
        narrowRows.clear();
        for (std::uint32_t id : F) narrowRows.push_back(narrowFixed[id] & live64);
        narrowPers(0, F.size(), live64);
        checkNarrow();
        for (std::size_t k = F.size(); k < narrowRows.size(); ++k) {
            const std::uint32_t id = results.add();
            word* p = results.row(id);
            for (std::size_t w = 0; w < W; ++w) {
                const word lit = static_cast<word>(narrowRows[k] >> (wordBits * w)) & polarityFixed[w];
                p[w] = lit & ~polarityValue[w];
                p[W + w] = ~lit & full[w];
            }
            out.push_back(id);
        }
        return;
    }
    persComplement(F, live, persDone);
    for (std::uint32_t k : persDone) {
        const std::uint32_t id = results.add();
        word* p = results.row(id);
        const word* r = rows.row(k);
        for (std::size_t w = 0; w < W; ++w) {
            const word lit = r[w] & polarityFixed[w];
            p[w] = lit & ~polarityValue[w];
            p[W + w] = ~lit & full[w];
        }
        rows.release(k);
        out.push_back(id);
    }
}

std::uint32_t Engine::splitSelect(const Ids& M, const Mask& live) {
    // The chosen row is the last with a '0', i.e. one that lacks a variable.
    const bool allLive = live == full;
    const auto hasZero = [&](std::uint32_t id) {
        if (!allLive || fixedWords(id).size() < W) return true;
        for (std::size_t w = 0; w < W; ++w)
            if (present(id, w, live) != full[w]) return true;
        return false;
    };
    const auto chosen = std::find_if(M.rbegin(), M.rend(), hasZero);
    // Every row full: the rows are all alike, every variable is present in
    // each of them and any one is a sound split. Variable 0 is what the rule
    // below gives when every variable is a candidate with the same count.
    if (chosen == M.rend()) return 0;
    // Only the chosen row's variables can have a count; with none, every
    // count is zero and the lowest variable wins.
    for (std::uint32_t id : M)
        for (std::uint32_t w : fixedWords(id))
            forEachBit(w, present(id, w, live) & present(*chosen, w, live), [&](std::uint32_t i) { ++count[i]; });
    std::uint32_t best = 0;
    std::size_t most = 0;
    for (std::uint32_t w : fixedWords(*chosen))
        forEachBit(w, present(*chosen, w, live), [&](std::uint32_t i) {
            if (count[i] > most) {
                best = i;
                most = count[i];
            }
            count[i] = 0;
        });
    return best;
}

void Engine::persComplement(const Ids& M, const Mask& live, Ids& out) {
    Ids& cur = persRows;
    cur.assign(M.begin(), M.end());
    persLive = live;
    for (;;) {
        // Down the halves without x until a matrix needs no split.
        out.clear();
        for (;;) {
            if (cur.empty()) {
                out.push_back(rows.add());
                break;
            }
            if (std::any_of(cur.begin(), cur.end(), [&](std::uint32_t id) { return !hasPresent(id, persLive); }))
                break;
            if (cur.size() == 1) {
                for (std::uint32_t w : fixedWords(cur[0]))
                    forEachBit(w, present(cur[0], w, persLive), [&](std::uint32_t i) {
                        const std::uint32_t k = rows.add();
                        setBit(rows.row(k), i);
                        out.push_back(k);
                    });
                break;
            }
            const std::uint32_t x = splitSelect(cur, persLive);
            const std::size_t xw = x / wordBits;
            const word xbit = word{1} << (x % wordBits);
            half.clear();
            for (std::uint32_t id : cur)
                if ((present(id, xw, persLive) & xbit) == 0) half.push_back(id);
            // Both halves drop x: every row by the rule, the rows without x
            // lack it anyway.
            persLive[xw] &= ~xbit;
            PersFrame& frame = pers.push(persLive);
            frame.x = x;
            frame.M1.swap(cur);
            cur.swap(half);
        }
        // Up through the splits whose both halves are done.
        for (;;) {
            if (pers.empty()) return;
            PersFrame& top = pers.top();
            if (!top.haveK0) {
                top.K0.swap(out);
                top.haveK0 = true;
                cur.swap(top.M1);
                pers.restoreLive(persLive);
                break;
            }
            merged.clear();
            movePairs(rows, top.K0, out, merged, pairIndex);
            for (std::uint32_t k : top.K0) setBit(rows.row(k), top.x);
            merged.insert(merged.end(), top.K0.begin(), top.K0.end());
            merged.insert(merged.end(), out.begin(), out.end());
            out.swap(merged);
            release(top.K0);
            pers.pop();
        }
    }
}

// Held to the store limit as the general recursion's row store is, checked
// as each call starts: between two checks the rows grow by at most a matrix
// or a row per variable.
void Engine::checkNarrow() const {
    if (narrowRows.size() * W > storeWordLimit) throw std::bad_alloc();
}

void Engine::narrowPers(std::size_t first, std::size_t m, std::uint64_t live) {
    checkNarrow();
    if (m == 0) {
        narrowRows.push_back(0);
        return;
    }
    for (std::size_t k = first; k < first + m; ++k)
        if ((narrowRows[k] & live) == 0) return;
    if (m == 1) {
        for (std::uint64_t bits = narrowRows[first] & live; bits != 0; bits &= bits - 1) narrowRows.push_back(bits & (~bits + 1));
        return;
    }
    const std::uint64_t xbit = std::uint64_t{1} << narrowSplit(first, m, live);
    // The rows without x, then the complements of the rows without x and of
    // all rows, both without x.
    const std::size_t first0 = narrowRows.size();
    for (std::size_t k = first; k < first + m; ++k)
        if ((narrowRows[k] & xbit) == 0) narrowRows.push_back(narrowRows[k]);
    const std::size_t k0 = narrowRows.size();
    narrowPers(first0, k0 - first0, live & ~xbit);
    const std::size_t k1 = narrowRows.size();
    narrowPers(first, m, live & ~xbit);
    narrowMerge(k0, k1, xbit);
    narrowRows.erase(narrowRows.begin() + static_cast<std::ptrdiff_t>(first0),
                     narrowRows.begin() + static_cast<std::ptrdiff_t>(k0));
}

std::uint32_t Engine::narrowSplit(std::size_t first, std::size_t m, std::uint64_t live) const {
    // As splitSelect: the last row with a '0', the lowest of its variables
    // that the most rows have.
    const std::uint64_t* r = narrowRows.data() + first;
    std::size_t chosen = m - 1;
    if (live == narrow([&](std::size_t w) { return full[w]; })) {
        while ((r[chosen] & live) == live)
            if (chosen-- == 0) return 0;
    }
    // The rows per variable of the chosen row in bit planes, as analyseNarrow
    // counts literals.
    const std::uint64_t candidates = r[chosen] & live;
    std::array<std::uint64_t, 64> planes;
    const auto planeCount = static_cast<std::size_t>(std::bit_width(m));
    std::fill_n(planes.begin(), planeCount, std::uint64_t{0});
    for (std::size_t k = 0; k < m; ++k)
        for (std::uint64_t* c = planes.data(), x = r[k] & candidates; x != 0; ++c) {
            const std::uint64_t carry = *c & x;
            *c ^= x;
            x = carry;
        }
    std::uint64_t best = candidates;
    for (std::size_t j = planeCount; j-- > 0;)
        if ((best & planes[j]) != 0) best &= planes[j];
    return static_cast<std::uint32_t>(std::countr_zero(best));
}

void Engine::narrowMerge(std::size_t k0, std::size_t k1, std::uint64_t xbit) {
    const std::size_t n0 = k1 - k0, n1 = narrowRows.size() - k1;
    std::uint64_t* K0 = narrowRows.data() + k0;
    const std::uint64_t* K1 = narrowRows.data() + k1;
    narrowPaired.assign(n0 + n1, 0);
    std::uint8_t* paired0 = narrowPaired.data();
    std::uint8_t* paired1 = paired0 + n0;
    // Each row of K0, in order, takes the first unpaired identical row of K1.
    std::size_t pairs = 0;
    if (n0 * n1 <= scanLimit) {
        // One bit per row of K1 at a place its bits pick: a row of K0 whose
        // place is clear has no twin there.
        const auto place = [](std::uint64_t row) { return std::uint64_t{1} << ((row * 0x9E3779B97F4A7C15u) >> 58); };
        std::uint64_t placesOfK1 = 0;
        for (std::size_t j = 0; j < n1; ++j) placesOfK1 |= place(K1[j]);
        for (std::size_t i = 0; i < n0; ++i)
            for (std::size_t j = 0; j < n1 && (placesOfK1 & place(K0[i])) != 0; ++j)
                if (paired1[j] == 0 && K1[j] == K0[i]) {
                    paired0[i] = paired1[j] = 1;
                    ++pairs;
                    break;
                }
    } else if (n0 > 0 && n1 > 0) {
        narrowIndex.resize(n1);
        for (std::size_t j = 0; j < n1; ++j) narrowIndex[j] = {K1[j], static_cast<std::uint32_t>(j)};
        std::sort(narrowIndex.begin(), narrowIndex.end());
        narrowNext.resize(n1);
        for (std::size_t j = 0; j < n1; ++j) narrowNext[j] = static_cast<std::uint32_t>(j);
        for (std::size_t i = 0; i < n0; ++i) {
            const auto run = std::lower_bound(narrowIndex.begin(), narrowIndex.end(), std::pair{K0[i], std::uint32_t{0}});
            if (run == narrowIndex.end() || run->first != K0[i]) continue;
            std::uint32_t& next = narrowNext[static_cast<std::size_t>(run - narrowIndex.begin())];
            if (next == n1 || narrowIndex[next].first != K0[i]) continue;
            paired0[i] = paired1[narrowIndex[next].second] = 1;
            ++pairs;
            ++next;
        }
    }
    // Without pairs the merge is K0 with x, then K1, where they stand.
    if (pairs == 0) {
        for (std::size_t i = 0; i < n0; ++i) K0[i] |= xbit;
        return;
    }
    narrowMerged.clear();
    for (std::size_t i = 0; i < n0; ++i)
        if (paired0[i] != 0) narrowMerged.push_back(K0[i]);
    for (std::size_t i = 0; i < n0; ++i)
        if (paired0[i] == 0) narrowMerged.push_back(K0[i] | xbit);
    for (std::size_t j = 0; j < n1; ++j)
        if (paired1[j] == 0) narrowMerged.push_back(K1[j]);
    narrowRows.resize(k0);
    narrowRows.insert(narrowRows.end(), narrowMerged.begin(), narrowMerged.end());
}

// Every cube must have its cover's width before it enters the engine.
const CubeStd& checkWidth(const CubeStd& c, const SoPLA& F, const char* function) {
    if (c.size() != F.nInputs) throw RuntimeException(std::string(function) + ": Incompatible PLAs.");
    return c;
}

Ids load(Engine& e, const SoPLA& F, const char* function, bool personality) {
    Ids ids;
    ids.reserve(F.size());
    for (const CubeStd& c : F)
        ids.push_back(personality ? e.addRow(checkWidth(c, F, function)) : e.addCube(checkWidth(c, F, function)));
    return ids;
}

SoPLA complementOf(Engine& e, Ids ids) {
    Ids result;
    e.complement(std::move(ids), e.allLive(), result);
    return e.exportResults(result);
}

}  // namespace

std::size_t ComplementWordLimit() { return storeWordLimit; }
void SetComplementWordLimit(std::size_t words) { storeWordLimit = words; }

SoPLA PLAComplement(const SoPLA& F) {
    return guarded("PLAComplement", [&] {
        Engine e(F.nInputs);
        return complementOf(e, load(e, F, "PLAComplement", false));
    });
}

SoPLA PLAComplement(const SoPLA& F, const SoPLA& G) {
    return guarded("PLAComplement", [&] {
        if (F.nInputs != G.nInputs) throw RuntimeException("PLAComplement: Incompatible PLAs.");
        Engine e(F.nInputs);
        Ids ids = load(e, F, "PLAComplement", false);
        const Ids more = load(e, G, "PLAComplement", false);
        ids.insert(ids.end(), more.begin(), more.end());
        return complementOf(e, std::move(ids));
    });
}

SoPLA SingleOutputComplement(SoPLA& F) {
    return guarded("SingleOutputComplement", [&] {
        Engine e(F.nInputs);
        Ids ids = load(e, F, "SingleOutputComplement", false);
        F.Clear();
        return complementOf(e, std::move(ids));
    });
}

bool IsUnate(const SoPLA& F, UnateInfo& info) {
    return guarded("IsUnate", [&] {
        if (F.size() < 2) return false;
        Engine e(F.nInputs);
        const Analysis a = e.analyse(load(e, F, "IsUnate", false), e.allLive());
        switch (a.kind) {
            case Analysis::Unate: return false;
            case Analysis::FullCube: info = UnateInfo{CubeStd(F.nInputs), 0, true}; return true;
            case Analysis::Binate: break;
        }
        info = UnateInfo{e.cubeOf(a.commonValue.data(), a.commonFixed.data()),
                         static_cast<std::int32_t>(a.splitVar), false};
        return true;
    });
}

SoPLA UnateComplement(const SoPLA& F) {
    return guarded("UnateComplement", [&] {
        Engine e(F.nInputs);
        Ids result;
        e.unateComplement(load(e, F, "UnateComplement", false), e.allLive(), result);
        return e.exportResults(result);
    });
}

SoPLA GeneratePersonalMatrix(const SoPLA& F) {
    return guarded("GeneratePersonalMatrix", [&] {
        SoPLA M = F.CopyHeader();
        for (const CubeStd& c : F) {
            CubeStd row(F.nInputs);
            for (std::uint32_t i = 0; i < F.nInputs; ++i) row.setLit(i, c.getLit2(i) == 2 ? '0' : '1');
            M.AppendTerm(std::move(row));
        }
        return M;
    });
}

CubeStd Monotone(const SoPLA& F) {
    return guarded("Monotone", [&] {
        CubeStd p(F.nInputs);
        for (const CubeStd& c : F)
            for (std::uint32_t i = 0; i < F.nInputs; ++i)
                if (c.getLit2(i) != 2) p.setLit(i, c.lit(i));
        return p;
    });
}

SoPLA Pers_Unate_Complement(SoPLA& M) {
    return guarded("Pers_Unate_Complement", [&] {
        Engine e(M.nInputs);
        Ids result;
        e.persComplement(load(e, M, "Pers_Unate_Complement", true), e.allLive(), result);
        return e.exportRows(result);
    });
}

std::int32_t UnateComplement_SplitSelect(const SoPLA& M) {
    return guarded("UnateComplement_SplitSelect", [&] {
        Engine e(M.nInputs);
        const Ids ids = load(e, M, "UnateComplement_SplitSelect", true);
        return static_cast<std::int32_t>(e.splitSelect(ids, e.allLive()));
    });
}

SoPLA PersCofactiors(const SoPLA& M, std::uint32_t x, bool keepAll) {
    return guarded("PersCofactiors", [&] {
        if (x >= M.nInputs) throw RuntimeException("PersCofactiors: Invalid argument.");
        SoPLA R = M.CopyHeader();
        for (const CubeStd& row : M) {
            if (keepAll)
                R.AppendTerm(row)->setLit_0(x);
            else if (row.getLit2(x) == 0)
                R.AppendTerm(row);
        }
        return R;
    });
}

SoPLA Demorgan(const SoPLA& M, const CubeStd& row) {
    return guarded("Demorgan", [&] {
        SoPLA R = M.CopyHeader();
        for (std::uint32_t i = 0; i < row.size(); ++i) {
            if (row.getLit2(i) != 1) continue;
            CubeStd r(M.nInputs);
            for (std::uint32_t j = 0; j < M.nInputs; ++j) r.setLit(j, j == i ? '1' : '0');
            R.AppendTerm(std::move(r));
        }
        return R;
    });
}

SoPLA Translate(const SoPLA& K, const CubeStd& p) {
    return guarded("Translate", [&] {
        SoPLA R = K.CopyHeader();
        for (const CubeStd& row : K) {
            CubeStd c(K.nInputs);
            for (std::uint32_t i = 0; i < row.size(); ++i) {
                if (row.getLit2(i) != 1) continue;
                switch (p.getLit2(i)) {
                    case 0: c.setLit_1(i); break;
                    case 1: c.setLit_0(i); break;
                    default: break;
                }
            }
            R.AppendTerm(std::move(c));
        }
        return R;
    });
}

SoPLA MergeWithContainment(SoPLA& G0, SoPLA& G1, std::uint32_t x) {
    return guarded("MergeWithContainment", [&] {
        if (G0.nInputs != G1.nInputs) throw RuntimeException("MergeWithContainment: Incompatible PLAs.");
        if (x >= G0.nInputs) throw RuntimeException("MergeWithContainment: Invalid argument.");
        Engine e(G0.nInputs);
        Ids ids0, ids1;
        for (const CubeStd& c : G0) ids0.push_back(e.addResult(checkWidth(c, G0, "MergeWithContainment")));
        for (const CubeStd& c : G1) ids1.push_back(e.addResult(checkWidth(c, G1, "MergeWithContainment")));
        e.mergeHalves(ids0, ids1, x);
        SoPLA R = e.exportResults(ids0);
        G0.Clear();
        G1.Clear();
        return R;
    });
}

}  // namespace kaon
