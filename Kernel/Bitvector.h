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
// large part of a run's memory and time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kaon {

class bitvector {
public:
    using word_type = std::uint32_t;
    static constexpr unsigned wordBits = 32;

    bitvector() = default;
    bitvector(const bitvector& other);
    bitvector(bitvector&& other) noexcept;
    bitvector& operator=(const bitvector& other);
    bitvector& operator=(bitvector&& other) noexcept;
    ~bitvector();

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
    const word_type* data() const noexcept { return onHeap() ? store.heap : store.local; }
    word_type* data() noexcept { return onHeap() ? store.heap : store.local; }
    // Mask of the bits in use in the last word (all ones when size is a multiple of 32).
    word_type lastWordMask() const noexcept { return maskFor(nBits); }
    static word_type maskFor(std::uint32_t size) noexcept {
        const unsigned k = ((size - 1) % wordBits) + 1;
        return k == wordBits ? ~word_type{0} : ((word_type{1} << k) - 1);
    }

private:
    static constexpr std::uint32_t localWords = 2;

    bool onHeap() const noexcept { return capacity > localWords; }
    // Makes room for n words, keeping the first `keep`; the others are unset.
    void reserveWords(std::size_t n, std::size_t keep);
    void release() noexcept;

    std::uint32_t nBits = 0;
    std::uint32_t capacity = localWords;  // words the storage holds; past localWords it is on the heap
    union Storage {
        word_type local[localWords];
        word_type* heap;
    } store{};
};

}  // namespace kaon
