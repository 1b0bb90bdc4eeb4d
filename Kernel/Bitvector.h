// Packed bit array of 32-bit words: the bit planes of cubes and terms, and the
// cover vectors of the covering front end.
//
// Bit i lives in word i / 32 at position i % 32. The bits of the last word
// beyond the size are not part of the value: every comparison masks them with
// lastWordMask(), the one place that knows this rule.
//
// Up to 64 bits live in the object itself. Most functions have at most 64
// inputs and outputs, and every cube and term holds two or four of these:
// a heap block each made the blocks' headers and the allocator's calls a
// large part of a run's memory and time. The size alone tells where the
// words are, and a wider vector's heap capacity follows from its size, so
// a vector is its size and two words: a pool term with its list node then
// fits a smaller heap block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kaon {

class bitvector {
public:
    using word_type = std::uint32_t;
    static constexpr unsigned wordBits = 32;

    // Inline for the local words: every copy of a term copies four vectors.
    bitvector() = default;
    bitvector(const bitvector& other) : nBits(other.nBits) {
        if (onHeap())
            copyToHeap(other.heapWords());
        else
            std::memcpy(local, other.local, sizeof local);
    }
    bitvector(bitvector&& other) noexcept : nBits(other.nBits) {
        std::memcpy(local, other.local, sizeof local);
        other.nBits = 0;
    }
    bitvector& operator=(const bitvector& other) {
        if (onHeap() || other.onHeap()) return assignWide(other);
        nBits = other.nBits;
        std::memcpy(local, other.local, sizeof local);
        return *this;
    }
    bitvector& operator=(bitvector&& other) noexcept {
        if (this != &other) {
            release();
            nBits = other.nBits;
            std::memcpy(local, other.local, sizeof local);
            other.nBits = 0;
        }
        return *this;
    }
    ~bitvector() { release(); }

    // Size becomes n; added words are zero. n = 0 raises "bitvector:: Zero vector size".
    void resize(std::uint32_t n);
    // Size becomes n; every word (also the unused high bits) all ones or all zeros.
    void assign(std::uint32_t n, bool value);
    bool get(std::uint32_t i) const;
    void set(std::uint32_t i, bool value);
    void push_back(bool value);
    bool operator==(const bitvector& other) const noexcept;
    // True when every bit set in other is also set here; sizes must agree.
    bool contains(const bitvector& other) const;
    std::uint32_t size() const noexcept { return nBits; }

    // Word access for the word-wise kernels of cubes and covers.
    std::size_t wordCount() const noexcept { return (static_cast<std::size_t>(nBits) + wordBits - 1) / wordBits; }
    const word_type* data() const noexcept { return onHeap() ? heapWords() : local; }
    word_type* data() noexcept { return onHeap() ? heapWords() : local; }
    // Mask of the bits in use in the last word (all ones when size is a multiple of 32).
    word_type lastWordMask() const noexcept { return maskFor(nBits); }
    static word_type maskFor(std::uint32_t size) noexcept {
        const unsigned k = ((size - 1) % wordBits) + 1;
        return k == wordBits ? ~word_type{0} : ((word_type{1} << k) - 1);
    }

private:
    static constexpr std::uint32_t localWords = 2;

    bool onHeap() const noexcept { return nBits > localWords * wordBits; }
    // The heap block's address, kept in the local words (unaligned).
    word_type* heapWords() const noexcept {
        word_type* words;
        std::memcpy(&words, local, sizeof words);
        return words;
    }
    // The words a vector of n bits holds: the local ones, or a power of two
    // on the heap, so that growing bit by bit moves the words seldom.
    static std::size_t capacityFor(std::uint32_t n) noexcept;
    // Makes the size n, keeping the first `keep` words (at most the new
    // size's); the other words are unset.
    void setSize(std::uint32_t n, std::size_t keep);
    void release() noexcept {
        if (onHeap()) delete[] heapWords();
        nBits = 0;
    }
    // The words of a new vector of this size, on the heap, from `from`.
    void copyToHeap(const word_type* from);
    // Copy assignment where either side is on the heap.
    bitvector& assignWide(const bitvector& other);

    std::uint32_t nBits = 0;
    word_type local[localWords]{};
};

}  // namespace kaon
