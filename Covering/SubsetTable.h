// A table of sets over one small universe, one packed row of 64-bit words
// per set, for the pairwise containment tests of the dominance passes.
//
// Covering sets are sparse: each row keeps its population and the range of
// its non-zero words, so most pairs are told apart without touching a word,
// and the others are scanned only where both rows can differ.
#pragma once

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
    std::size_t wordsPerSet = 0;
    std::vector<std::uint64_t> data;
    std::vector<std::uint32_t> first;  // first non-zero word
    std::vector<std::uint32_t> last;   // one past the last non-zero word; first == last: empty
    std::vector<std::uint32_t> population;
};

}  // namespace kaon
