/*
 * Keeps the words of a bit array either inside the object or in one owned heap block, with
 * capacity alone telling which member of the union is live. Operations that may need more words go
 * through reserveWords before they write, and change nBits only afterwards, so a failed allocation
 * leaves an existing vector as it was. Sizes never shrink the storage.
 */
#include "Kernel/Bitvector.h"

#include <algorithm>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {
std::size_t wordsFor(std::uint32_t n) { return (static_cast<std::size_t>(n) + 31) / 32; }
}  // namespace

bitvector::bitvector(const bitvector& other) : nBits(other.nBits) {
    const std::size_t n = other.wordCount();
    reserveWords(n, 0);
    std::copy_n(other.data(), n, data());
}

// Takes over the heap block or the local words alike by copying the union. The source must fall
// back to local capacity, or both destructors would delete the same block.
bitvector::bitvector(bitvector&& other) noexcept : nBits(other.nBits), capacity(other.capacity), store(other.store) {
    other.nBits = 0;
    other.capacity = localWords;
}

bitvector& bitvector::operator=(const bitvector& other) {
    if (this != &other) {
        const std::size_t n = other.wordCount();
        reserveWords(n, 0);
        std::copy_n(other.data(), n, data());
        nBits = other.nBits;
    }
    return *this;
}

bitvector& bitvector::operator=(bitvector&& other) noexcept {
    if (this != &other) {
        release();
        nBits = other.nBits;
        capacity = other.capacity;
        store = other.store;
        other.nBits = 0;
        other.capacity = localWords;
    }
    return *this;
}

bitvector::~bitvector() { release(); }

void bitvector::release() noexcept {
    if (onHeap()) delete[] store.heap;
    capacity = localWords;
}

// Growth at least doubles the capacity, so repeated push_back calls copy rarely. The old words are
// copied before store.heap is written, because that pointer shares its bytes with the local words.
void bitvector::reserveWords(std::size_t n, std::size_t keep) {
    if (n <= capacity) return;
    const std::size_t grown = std::max(n, 2 * std::size_t{capacity});
    auto* words = new word_type[grown];
    std::copy_n(data(), keep, words);
    release();
    store.heap = words;
    capacity = static_cast<std::uint32_t>(grown);
}

void bitvector::resize(std::uint32_t n) {
    if (n == 0) throw RuntimeException("bitvector:: Zero vector size");
    const std::size_t had = wordCount();
    const std::size_t need = wordsFor(n);
    reserveWords(need, had);
    if (need > had) std::fill(data() + had, data() + need, word_type{0});
    nBits = n;
}

void bitvector::assign(std::uint32_t n, bool value) {
    if (n == 0) throw RuntimeException("bitvector:: Zero vector size");
    const std::size_t need = wordsFor(n);
    reserveWords(need, 0);
    std::fill_n(data(), need, value ? ~word_type{0} : word_type{0});
    nBits = n;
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
    // The last word is full or there is none yet, so this bit opens a new word. Bit 64 is the
    // first to leave the object: had is 2, three words are needed and the capacity becomes 4.
    if (nBits % wordBits == 0) {
        const std::size_t had = wordCount();
        reserveWords(had + 1, had);
        data()[had] = 0;
    }
    const std::uint32_t i = nBits++;
    if (value) data()[i / wordBits] |= word_type{1} << (i % wordBits);
}

bool bitvector::operator==(const bitvector& other) const noexcept {
    if (nBits != other.nBits) return false;
    // An empty vector has no last word, and wordCount() - 1 would wrap around.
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
    // What remains are bits set in other but not here: 0110 against 0111 leaves 0000, so it is
    // contained, while 1000 against 0111 leaves 1000.
    return (others[last] & ~words[last] & lastWordMask()) == 0;
}

}  // namespace kaon
