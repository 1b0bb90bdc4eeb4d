// A table of sets over one universe for the dominance passes of the
// covering: the pool terms over the rows they cover, and the columns of a
// covering matrix over the remaining rows. A set is either a packed row of
// 64-bit words or a list of its elements: the pool terms each cover a few of
// the many rows of a whole function, where packed rows would take a bit per
// row and term.
//
// Each row keeps its population, the range of its non-zero words and the or
// of its words, so most pairs are told apart without touching a word, and
// the others are scanned only where both rows can differ.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kaon {

class SubsetTable {
public:
    // n empty sets over a universe of `bits` elements. Keeps the storage of
    // earlier calls.
    void reset(std::size_t n, std::size_t bits);
    void add(std::size_t set, std::size_t element) {
        data[set * wordsPerSet + element / 64] |= std::uint64_t{1} << (element % 64);
    }
    // Or-s 32-bit words (element i in word i / 32) into a set; the last word
    // is taken under lastMask.
    void addWords(std::size_t set, const std::uint32_t* words, std::size_t count, std::uint32_t lastMask);
    // Starts a table of sets given as element lists over a universe of
    // `bits` elements: beginSet opens the next set, addNext adds an element
    // to it, greater than the one before. Keeps the storage of earlier calls.
    // The table holds them as lists: the dominance passes compare a set only
    // with the sets holding its rarest element, so packing the rows would
    // cost more than the few comparisons it speeds up.
    void resetLists(std::size_t bits);
    void beginSet() { listStart.push_back(static_cast<std::uint32_t>(listElements.size())); }
    void addNext(std::uint32_t element) { listElements.push_back(element); }
    // Computes populations, ranges and which sets hold each element; call
    // after the last add.
    void seal();

    // aHasB: every element of b is in a; bHasA: every element of a is in b.
    void compare(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const;

    // Marks (sets to 1 in dead, one entry per set) every set that another
    // set strictly contains and, of equal sets, all but one: of two equal
    // sets a < b, keepFirst(a, b) tells whether a stays.
    //
    // This is the outcome of the pairwise walk "for each set a in order, for
    // each later set b still there: drop b if a contains it, else drop a if b
    // contains it", whatever the order of the walk: a set strictly contained
    // in another is dropped by the greatest set above it, which is never
    // dropped, and of equal greatest sets the preferred one stays. keepFirst
    // must order the sets (as "more don't cares, then earlier" does).
    template <typename KeepFirst>
    void markDominated(std::vector<std::uint8_t>& dead, KeepFirst keepFirst);

    // Marks every set that another set is preferred to, under a preference
    // that orders the sets strictly (irreflexive, transitive): drops(a, b,
    // equal), asked only when set a contains set b (equal: the sets are
    // equal), tells whether a drops b; with DropLarger, asked when set b
    // contains set a. Empty sets are settled as by markDominated (keeping
    // the smaller: every other set goes when one is empty). Each set is
    // compared only with the sets holding its rarest element. Asks stop()
    // before every 256th set and returns false, the marks partial (every
    // mark still right), when it says so.
    template <bool DropLarger = false, typename Drops, typename Stop>
    bool markDominatedBy(std::vector<std::uint8_t>& dead, Drops drops, Stop stop);

    std::size_t size(std::size_t set) const noexcept { return extent[set].population; }
    // The least element of a set that has one.
    std::size_t first(std::size_t set) const noexcept;

    // Or-s a word (elements 64 w .. 64 w + 63) into a set.
    void orWord(std::size_t set, std::size_t w, std::uint64_t bits) { data[set * wordsPerSet + w] |= bits; }

private:
    struct Extent {
        std::uint64_t signature;   // the or of all words: a subset's bits are among its superset's
        std::uint32_t first;       // first non-zero word
        std::uint32_t last;        // one past the last non-zero word; first == last: empty
        std::uint32_t population;  // number of elements
    };

    // Calls f(e) for every element e of a set, increasing.
    template <typename F>
    void forEachElement(std::uint32_t set, F f) const;
    // Ends the lists.
    void closeLists();
    // compare on element lists, for sets that passed the extent tests.
    void compareLists(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const;

    bool asLists = false;  // the sets are in listStart / listElements, not in data
    std::size_t wordsPerSet = 0;
    std::vector<std::uint64_t> data;
    std::vector<std::uint32_t> listStart, listElements;
    std::vector<Extent> extent;
    std::vector<std::uint32_t> holderStart, holders;  // per element, the sets holding it
};

template <typename F>
inline void SubsetTable::forEachElement(std::uint32_t set, F f) const {
    if (asLists) {
        for (std::uint32_t k = listStart[set]; k < listStart[set + 1]; ++k) f(listElements[k]);
        return;
    }
    const std::uint64_t* row = data.data() + set * wordsPerSet;
    for (std::uint32_t w = extent[set].first; w < extent[set].last; ++w) {
        for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
            f(w * 64u + static_cast<std::uint32_t>(std::countr_zero(bits)));
        }
    }
}

inline void SubsetTable::compare(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const {
    const Extent& ea = extent[a];
    const Extent& eb = extent[b];
    // A subset lies within the word range of its superset and is not larger.
    aHasB = eb.population == 0 || (eb.population <= ea.population && (eb.signature & ~ea.signature) == 0 &&
                                   ea.first <= eb.first && eb.last <= ea.last);
    bHasA = ea.population == 0 || (ea.population <= eb.population && (ea.signature & ~eb.signature) == 0 &&
                                   eb.first <= ea.first && ea.last <= eb.last);
    if (!aHasB && !bHasA) return;
    if (asLists) {
        compareLists(a, b, aHasB, bHasA);
        return;
    }
    // Outside the common range at most one row has bits, and the flags above
    // already account for them.
    const std::uint32_t lo = std::max(ea.first, eb.first);
    const std::uint32_t hi = std::min(ea.last, eb.last);
    const std::uint64_t* ra = data.data() + a * wordsPerSet;
    const std::uint64_t* rb = data.data() + b * wordsPerSet;
    for (std::uint32_t w = lo; w < hi && (aHasB || bHasA); ++w) {
        if (rb[w] & ~ra[w]) aHasB = false;
        if (ra[w] & ~rb[w]) bHasA = false;
    }
}

template <typename KeepFirst>
void SubsetTable::markDominated(std::vector<std::uint8_t>& dead, KeepFirst keepFirst) {
    // The walk keeps exactly the sets no set is preferred to, so each set
    // is settled against the sets holding its rarest element only.
    markDominatedBy(
        dead,
        [&](std::uint32_t a, std::uint32_t b, bool equal) {
            return !equal || (a < b ? keepFirst(a, b) : !keepFirst(b, a));
        },
        [] { return false; });
}

template <bool DropLarger, typename Drops, typename Stop>
bool SubsetTable::markDominatedBy(std::vector<std::uint8_t>& dead, Drops drops, Stop stop) {
    const auto n = static_cast<std::uint32_t>(extent.size());
    dead.assign(n, 0);
    if (n == 0) return true;

    std::uint32_t nonEmpty = 0;
    for (std::uint32_t s = 0; s < n; ++s) nonEmpty += extent[s].population != 0;
    if (nonEmpty == 0 || (DropLarger && nonEmpty < n)) {
        std::uint32_t best = n;
        for (std::uint32_t s = 0; s < n; ++s) {
            if (extent[s].population != 0) {
                dead[s] = 1;
            } else if (best == n) {
                best = s;
            } else if (drops(best, s, true)) {
                dead[s] = 1;
            } else {
                dead[best] = 1;
                best = s;
            }
        }
        return true;
    }

    // Under a strict order a set is marked exactly when some set is
    // preferred to it, so each set is settled on its own: keeping the
    // larger, x goes when a set holding x's rarest element contains it and
    // is preferred; keeping the smaller, x drops the sets holding its
    // rarest element that contain it (a dropped x has a preferred set that
    // drops all of those too).
    for (std::uint32_t x = 0; x < n; ++x) {
        if ((x & 255u) == 0 && stop()) return false;
        if (extent[x].population == 0) {
            dead[x] = 1;
            continue;
        }
        if (dead[x]) continue;
        std::uint32_t rare = 0;
        std::uint32_t rareCount = ~std::uint32_t{0};
        forEachElement(x, [&](std::uint32_t e) {
            const std::uint32_t count = holderStart[e + 1] - holderStart[e];
            if (count < rareCount) {
                rareCount = count;
                rare = e;
            }
        });
        for (std::uint32_t k = holderStart[rare]; k < holderStart[rare + 1]; ++k) {
            const std::uint32_t y = holders[k];
            if (y == x) continue;
            bool yHasX = false;
            bool xHasY = false;
            compare(y, x, yHasX, xHasY);
            if (!yHasX) continue;
            if (DropLarger) {
                if (!dead[y] && drops(x, y, xHasY)) dead[y] = 1;
            } else if (drops(y, x, xHasY)) {
                dead[x] = 1;
                break;
            }
        }
    }
    return true;
}

}  // namespace kaon
