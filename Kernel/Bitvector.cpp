/*
 * Holds the out-of-line half of the bit vector: changes of size, bit access and comparison.
 * Changes of size here go through setSize, which picks local words or a heap block and leaves
 * added words unset for its caller to fill. Since nBits decides whether the local words are data
 * or a pointer, the size and those words have to change together.
 */
#include "Kernel/Bitvector.h"

#include <algorithm>
#include <bit>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {
std::size_t wordsFor(std::uint32_t n) { return (static_cast<std::size_t>(n) + 31) / 32; }
}  // namespace

std::size_t bitvector::capacityFor(std::uint32_t n) noexcept {
    // 65 bits need 3 words and get a block of 4; 129 bits need 5 and get 8.
    return n <= localWords * wordBits ? localWords : std::bit_ceil(wordsFor(n));
}

void bitvector::copyToHeap(const word_type* from) {
    auto* to = new word_type[capacityFor(nBits)];
    std::copy_n(from, wordCount(), to);
    std::memcpy(local, &to, sizeof to);
}

bitvector& bitvector::assignWide(const bitvector& other) {
    // Mostly a copy of a vector of the same size: the block stays.
    if (other.nBits != nBits) setSize(other.nBits, 0);
    if (this != &other) std::copy_n(other.data(), other.wordCount(), data());
    return *this;
}

void bitvector::setSize(std::uint32_t n, std::size_t keep) {
    if (n == nBits || (!onHeap() && n <= localWords * wordBits)) {
        nBits = n;
        return;
    }
    const std::size_t capacity = capacityFor(n);
    // Both sizes are on the heap here, as two local ones returned above; 100 and 128 bits share a
    // block of 4 words.
    if (capacity == capacityFor(nBits)) {
        nBits = n;
        return;
    }
    if (capacity == localWords) {
        // The pointer lives in local, so it is read out before the copy overwrites it.
        word_type* from = heapWords();
        std::copy_n(from, keep, local);
        delete[] from;
        nBits = n;
        return;
    }
    // Allocated before anything changes, so a throwing new leaves the vector as it was. The calls
    // to data() and onHeap() below still need the old nBits.
    auto* to = new word_type[capacity];
    std::copy_n(data(), keep, to);
    if (onHeap()) delete[] heapWords();
    nBits = n;
    std::memcpy(local, &to, sizeof to);
}

void bitvector::resize(std::uint32_t n) {
    if (n == 0) throw RuntimeException("bitvector:: Zero vector size");
    const std::size_t had = wordCount();
    const std::size_t need = wordsFor(n);
    setSize(n, std::min(had, need));
    if (need > had) std::fill(data() + had, data() + need, word_type{0});
}

void bitvector::assign(std::uint32_t n, bool value) {
    if (n == 0) throw RuntimeException("bitvector:: Zero vector size");
    setSize(n, 0);
    std::fill_n(data(), wordsFor(n), value ? ~word_type{0} : word_type{0});
}

bool bitvector::get(std::uint32_t i) const {
    if (i >= nBits) throw RuntimeException("bitvector:: index out of range");
    return (data()[i / wordBits] >> (i % wordBits)) & 1u;
}

void bitvector::set(std::uint32_t i, bool value) {
    if (i >= nBits) throw RuntimeException("bitvector:: index out of range");
    const word_type bit = word_type{1} << (i % wordBits);
    if (value)
        data()[i / wordBits] |= bit;
    else
        data()[i / wordBits] &= ~bit;
}

void bitvector::push_back(bool value) {
    const std::uint32_t i = nBits;
    const std::size_t had = wordCount();
    setSize(i + 1, had);
    // An added word comes unset from setSize, so its first bit clears it.
    if (i % wordBits == 0) data()[had] = 0;
    if (value) data()[i / wordBits] |= word_type{1} << (i % wordBits);
}

bool bitvector::operator==(const bitvector& other) const noexcept {
    if (nBits != other.nBits) return false;
    // For an empty vector, wordCount() - 1 would wrap around.
    if (nBits == 0) return true;
    const word_type* words = data();
    const word_type* others = other.data();
    const std::size_t last = wordCount() - 1;
    for (std::size_t w = 0; w < last; ++w)
        if (words[w] != others[w]) return false;
    return ((words[last] ^ others[last]) & lastWordMask()) == 0;
}

bool bitvector::contains(const bitvector& other) const {
    if (nBits != other.nBits)
        throw RuntimeException("bitvector::contains: comparing vectors of different sizes");
    if (nBits == 0) return true;
    const word_type* words = data();
    const word_type* others = other.data();
    const std::size_t last = wordCount() - 1;
    for (std::size_t w = 0; w < last; ++w)
        if ((others[w] & ~words[w]) != 0) return false;
    // A bit of other that is missing here survives: 0110 against 0010 leaves 0100, so the answer
    // is false.
    return (others[last] & ~words[last] & lastWordMask()) == 0;
}

}  // namespace kaon
