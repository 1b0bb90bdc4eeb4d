#include "Kernel/Bitvector.h"

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {
std::size_t wordsFor(std::uint32_t n) { return (static_cast<std::size_t>(n) + 31) / 32; }
}  // namespace

void bitvector::resize(std::uint32_t n) {
    if (n == 0) throw RuntimeException("bitvector:: Zero vector size");
    words.resize(wordsFor(n), 0);
    nBits = n;
}

void bitvector::assign(std::uint32_t n, bool value) {
    if (n == 0) throw RuntimeException("bitvector:: Zero vector size");
    words.assign(wordsFor(n), value ? ~word_type{0} : word_type{0});
    nBits = n;
}

bool bitvector::get(std::uint32_t i) const {
    if (i >= nBits) throw RuntimeException("bitvector:: index out of range");
    return (words[i / wordBits] >> (i % wordBits)) & 1u;
}

void bitvector::set(std::uint32_t i, bool value) {
    if (i >= nBits) throw RuntimeException("bitvector:: index out of range");
    const word_type bit = word_type{1} << (i % wordBits);
    if (value)
        words[i / wordBits] |= bit;
    else
        words[i / wordBits] &= ~bit;
}

void bitvector::push_back(bool value) {
    if (nBits % wordBits == 0) words.push_back(0);
    const std::uint32_t i = nBits++;
    if (value) words[i / wordBits] |= word_type{1} << (i % wordBits);
}

bool bitvector::operator==(const bitvector& other) const noexcept {
    if (nBits != other.nBits) return false;
    if (nBits == 0) return true;
    const std::size_t last = words.size() - 1;
    for (std::size_t w = 0; w < last; ++w)
        if (words[w] != other.words[w]) return false;
    return ((words[last] ^ other.words[last]) & lastWordMask()) == 0;
}

bool bitvector::contains(const bitvector& other) const {
    if (nBits != other.nBits)
        throw RuntimeException("bitvector::contains: comparing vectors of different sizes");
    if (nBits == 0) return true;
    const std::size_t last = words.size() - 1;
    for (std::size_t w = 0; w < last; ++w)
        if ((other.words[w] & ~words[w]) != 0) return false;
    return (other.words[last] & ~words[last] & lastWordMask()) == 0;
}

}  // namespace kaon
