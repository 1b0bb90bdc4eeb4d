// A table of sets over one small universe, one packed row of 64-bit words
// per set, for the pairwise containment tests of the dominance passes.
//
// Each row keeps its population, the range of its non-zero words and the or
// of its words, so most pairs are told apart without touching a word, and
// the others are scanned only where both rows can differ.
#pragma once

#include <algorithm>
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
    // Computes populations and ranges; call after the last add.
    void seal();

    // aHasB: every element of b is in a; bHasA: every element of a is in b.
    void compare(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const;

private:
    struct Extent {
        std::uint64_t signature;   // the or of all words: a subset's bits are among its superset's
        std::uint32_t first;       // first non-zero word
        std::uint32_t last;        // one past the last non-zero word; first == last: empty
        std::uint32_t population;  // number of elements
    };

    std::size_t wordsPerSet = 0;
    std::vector<std::uint64_t> data;
    std::vector<Extent> extent;
};

inline void SubsetTable::compare(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const {
    const Extent& ea = extent[a];
    const Extent& eb = extent[b];
    // A subset lies within the word range of its superset and is not larger.
    aHasB = eb.population == 0 || (eb.population <= ea.population && (eb.signature & ~ea.signature) == 0 &&
                                   ea.first <= eb.first && eb.last <= ea.last);
    bHasA = ea.population == 0 || (ea.population <= eb.population && (ea.signature & ~eb.signature) == 0 &&
                                   eb.first <= ea.first && ea.last <= eb.last);
    if (!aHasB && !bHasA) return;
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

}  // namespace kaon
