/*
 * Stores each input literal and each output value as one bit in a value plane and one in a dc
 * plane, and answers intersection and containment by word-wise logic on those planes. Setters
 * check the index or the row width, then write both planes; the string forms fill a whole row in
 * one loop. Characters are derived again through 256-entry tables built at compile time. Bits past
 * the width in a last word carry no meaning, so the word-wise tests mask them. dcCount caches the
 * number of '-' literals: setters adjust it or drop it to -1, and countDc refills it.
 */
#include "Kernel/Cube.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "Kernel/Exceptions.h"
#include "Kernel/Profiling.h"

namespace kaon {

namespace {

using word = bitvector::word_type;

// Unchecked, like bitAt: callers compare i with the width first.
inline void putBit(bitvector& v, std::uint32_t i, bool value) noexcept {
    const word bit = word{1} << (i % bitvector::wordBits);
    word& w = v.data()[i / bitvector::wordBits];
    w = value ? (w | bit) : (w & ~bit);
}

inline bool bitAt(const bitvector& v, std::uint32_t i) noexcept {
    return (v.data()[i / bitvector::wordBits] >> (i % bitvector::wordBits)) & 1u;
}

// The characters of four positions of a pair of planes, indexed by their
// four value bits and, above them, their four dc bits.
using Quads = std::array<std::array<char, 4>, 256>;

constexpr Quads quadsOf(const char (&chars)[5]) {
    Quads quads{};
    // The character index is value + 2 * dc. For k = 0x21 and "01--" the value bits are 0001 and
    // the dc bits 0010, which gives "1-00" from position 0 up.
    for (unsigned k = 0; k < 256; ++k)
        for (unsigned b = 0; b < 4; ++b) quads[k][b] = chars[((k >> b) & 1u) | ((k >> (4 + b)) & 1u) << 1];
    return quads;
}

constexpr Quads inputQuads = quadsOf("01--");
constexpr Quads outputQuads = quadsOf("01-~");

// The row of a pair of planes as characters, four positions at a time (a
// group of four never straddles a word).
std::string rowOf(const bitvector& values, const bitvector& dcs, const Quads& quads) {
    const std::uint32_t n = values.size();
    std::string row(n, '-');
    char* out = row.data();
    const word* v = values.data();
    const word* d = dcs.data();
    for (std::uint32_t i = 0; i < n; i += 4) {
        const unsigned at = i % bitvector::wordBits;
        const unsigned k = ((v[i / bitvector::wordBits] >> at) & 0xFu) | ((d[i / bitvector::wordBits] >> at) & 0xFu) << 4;
        // The last group may be short: with n = 6 the second copy takes 2 characters, so it stays
        // inside row and bits past the width never show.
        std::memcpy(out + i, quads[k].data(), std::min<std::uint32_t>(4, n - i));
    }
    return row;
}

}  // namespace

CubeStd::CubeStd(std::uint32_t n) { Init(n); }

CubeStd CubeStd::inputPartOf(const CubeStd& other) {
    // The planes are copied as they are rather than set literal by literal.
    CubeStd c;
    c.valueBits = other.valueBits;
    c.dcBits = other.dcBits;
    return c;
}

void CubeStd::Init(std::uint32_t n) {
    valueBits.assign(n, false);
    dcBits.assign(n, true);
    // Every literal starts as '-', so the count is known without a scan.
    dcCount = static_cast<std::int32_t>(n);
    mark = false;
}

void CubeStd::setLit_0(std::uint32_t i) {
    if (i >= size()) throw RuntimeException("CubeStd::setLit_0: Index out of range");
    // The old dc bit must be read before putBit clears it. With three '-' literals the count is 3;
    // setting one to '0' makes it 2, and setting the same one again leaves 2. An unknown count
    // stays -1.
    if (dcCount != -1 && bitAt(dcBits, i)) --dcCount;
    putBit(valueBits, i, false);
    putBit(dcBits, i, false);
}

void CubeStd::setLit_1(std::uint32_t i) {
    if (i >= size()) throw RuntimeException("CubeStd::setLit_1: Index out of range");
    if (dcCount != -1 && bitAt(dcBits, i)) --dcCount;
    putBit(valueBits, i, true);
    putBit(dcBits, i, false);
}

void CubeStd::setLit_dc(std::uint32_t i) {
    if (i >= size()) throw RuntimeException("CubeStd::setLit_dc: Index out of range");
    if (dcCount != -1 && !bitAt(dcBits, i)) ++dcCount;
    // Clearing the value bit keeps a single encoding for '-': getLit2 rejects value 1 with dc 1,
    // and Term::sameRows compares planes, not characters.
    putBit(valueBits, i, false);
    putBit(dcBits, i, true);
}

void CubeStd::setLit(std::uint32_t i, char c) {
    // Testing i here makes the error name setLit rather than the setter called below.
    if (i >= size()) throw RuntimeException("CubeStd::setLit: Index out of range");
    switch (c) {
        case '-': setLit_dc(i); break;
        case '0': setLit_0(i); break;
        case '1': setLit_1(i); break;
        default: throw RuntimeException("CubeStd::setLit: Invalid value");
    }
}

// A cube without width takes it from s; otherwise the lengths must match. A bad character raises
// midway, with the literals before it already replaced.
void CubeStd::setCube(const std::string& s) {
    const auto n = size();
    if (n != s.size() && n != 0) throw RuntimeException("CubeStd::setCube: Wrong IM size");
    if (n == 0) {
        // Planes first: a zero width raises before anything is changed.
        valueBits.resize(static_cast<std::uint32_t>(s.size()));
        dcBits.resize(static_cast<std::uint32_t>(s.size()));
    }
    // Dropped before the loop, so that even a row left half written by a bad character is counted
    // afresh by countDc.
    dcCount = -1;
    // setLit's work on the planes, without its calls: the reader sets every
    // literal of every row.
    word* values = valueBits.data();
    word* dcs = dcBits.data();
    for (std::uint32_t i = 0; i < s.size(); ++i) {
        const word bit = word{1} << (i % bitvector::wordBits);
        word& v = values[i / bitvector::wordBits];
        word& d = dcs[i / bitvector::wordBits];
        switch (s[i]) {
            case '-': v &= ~bit; d |= bit; break;
            case '0': v &= ~bit; d &= ~bit; break;
            case '1': v |= bit; d &= ~bit; break;
            default: throw RuntimeException("CubeStd::setLit: Invalid value");
        }
    }
}

std::string CubeStd::im() const { return rowOf(valueBits, dcBits, inputQuads); }

int CubeStd::getLit2(std::uint32_t i) const {
    const bool v = valueBits.get(i);
    const bool d = dcBits.get(i);
    if (v && d) throw RuntimeException("CubeStd::getLit2: Not allowed literal value");
    return d ? 2 : (v ? 1 : 0);
}

bool CubeStd::intersectsRaw(const CubeStd& other) const noexcept {
    // Conflict where both literals are fixed and their values differ.
    const std::size_t words = valueBits.wordCount();
    // Without words there is no literal to conflict, and words - 1 below would wrap around.
    if (words == 0) return true;
    const word* v1 = valueBits.data();
    const word* v2 = other.valueBits.data();
    const word* d1 = dcBits.data();
    const word* d2 = other.dcBits.data();
    const std::size_t last = words - 1;
    for (std::size_t w = 0; w < last; ++w)
        if ((v1[w] ^ v2[w]) & ~(d1[w] | d2[w])) return false;
    // "01-" against "00-", position 0 as the lowest bit: the values give 010 ^ 000 = 010, dc is
    // 100 on both sides, so 010 remains and the cubes are disjoint.
    return ((v1[last] ^ v2[last]) & ~(d1[last] | d2[last]) & valueBits.lastWordMask()) == 0;
}

bool CubeStd::containsRaw(const CubeStd& other) const noexcept {
    // Every literal fixed here must be fixed to the same value in other.
    const std::size_t words = valueBits.wordCount();
    if (words == 0) return true;
    const word* v1 = valueBits.data();
    const word* v2 = other.valueBits.data();
    const word* d1 = dcBits.data();
    const word* d2 = other.dcBits.data();
    const std::size_t last = words - 1;
    for (std::size_t w = 0; w < last; ++w)
        if (~d1[w] & (d2[w] | (v1[w] ^ v2[w]))) return false;
    // "0--" contains "01-": ~d1 = 001 and d2 | (v1 ^ v2) = 110 share no bit. The other way round
    // ~d1 = 011 meets 110 at position 1, so the answer is false.
    return (~d1[last] & (d2[last] | (v1[last] ^ v2[last])) & valueBits.lastWordMask()) == 0;
}

void CubeStd::pack(std::uint32_t* out) const noexcept {
    const std::size_t words = valueBits.wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        // "1-0" packs to care 101 and value 001, position 0 lowest. The mask clears the bits past
        // the width in both halves, so a walk over packed words needs no mask of its own.
        const word care = ~dcBits.data()[w] & (w + 1 == words ? dcBits.lastWordMask() : ~word{0});
        out[w] = care;
        out[words + w] = valueBits.data()[w] & care;
    }
}

bool CubeStd::intersects(const CubeStd& other) const {
    ScopeTimer timer(Timed::CubeIntersects);
    // The raw test walks this cube's word count over both cubes, so unequal sizes have to stop
    // here.
    if (size() != other.size()) throw RuntimeException("CubeStd::intersects: Comparing incompatible terms");
    return intersectsRaw(other);
}

bool CubeStd::contains(const CubeStd& other) const {
    ScopeTimer timer(Timed::CubeContains);
    if (size() != other.size()) throw RuntimeException("CubeStd::contains: Comparing incompatible terms");
    return containsRaw(other);
}

// A clear dc bit inside the width is a fixed literal and settles the answer. A cube without width
// counts as universal, since no word is visited.
bool CubeStd::isUniversal() const noexcept {
    const std::size_t words = dcBits.wordCount();
    for (std::size_t w = 0; w < words; ++w) {
        const word mask = w + 1 == words ? dcBits.lastWordMask() : ~word{0};
        if ((~dcBits.data()[w] & mask) != 0) return false;
    }
    return true;
}

// Scans only while dcCount is -1. The cached result then serves until setCube drops it; the
// single-literal setters keep it in step.
std::int32_t CubeStd::countDc() const noexcept {
    if (dcCount == -1) {
        std::int32_t count = 0;
        const std::size_t words = dcBits.wordCount();
        for (std::size_t w = 0; w < words; ++w) {
            word bits = dcBits.data()[w];
            // Set bits past the width would otherwise be counted as literals.
            if (w + 1 == words) bits &= dcBits.lastWordMask();
            count += std::popcount(bits);
        }
        dcCount = count;
    }
    return dcCount;
}

Term::Term(std::uint32_t n, std::uint32_t m) : CubeStd(n) {
    // Ones in both planes encode '~', so outputs start undefined while the inputs start as '-'.
    omValueBits.assign(m, true);
    omDCBits.assign(m, true);
}

std::string Term::omString() const { return rowOf(omValueBits, omDCBits, outputQuads); }

// Defined here because the inline checkedOM raises through it and the header does not include the
// exception classes.
void Term::throwOutOfRange(const char* message) { throw RuntimeException(message); }

// Unchecked; the four setters test i first. Outputs have no cached count, so the two planes are
// all there is to update.
void Term::putOM(std::uint32_t i, bool value, bool dc) {
    putBit(omValueBits, i, value);
    putBit(omDCBits, i, dc);
}

void Term::setOM_0(std::uint32_t i) {
    if (i >= outputs()) throw RuntimeException("Term::setOM_0: Index out of range");
    putOM(i, false, false);
}

void Term::setOM_1(std::uint32_t i) {
    if (i >= outputs()) throw RuntimeException("Term::setOM_1: Index out of range");
    putOM(i, true, false);
}

void Term::setOM_dc(std::uint32_t i) {
    if (i >= outputs()) throw RuntimeException("Term::setOM_dc: Index out of range");
    putOM(i, false, true);
}

void Term::setOM_undef(std::uint32_t i) {
    if (i >= outputs()) throw RuntimeException("Term::setOM_undef: Index out of range");
    putOM(i, true, true);
}

void Term::setOM(std::uint32_t i, char c) {
    if (i >= outputs()) throw RuntimeException("Term::setOM: Index out of range");
    switch (c) {
        case '0': setOM_0(i); break;
        case '1': setOM_1(i); break;
        case '-': setOM_dc(i); break;
        case '~': setOM_undef(i); break;
        default: throw RuntimeException("Term::setOM: Invalid value");
    }
}

// Follows setCube: a term without outputs takes their number from s, and a bad character raises
// with the earlier ones already stored. Here '~' is accepted too, as both bits set.
void Term::setOM(const std::string& s) {
    const auto m = outputs();
    if (m != s.size() && m != 0) throw RuntimeException("Term::setOM: Wrong OM size");
    if (m == 0) {
        omValueBits.resize(static_cast<std::uint32_t>(s.size()));
        omDCBits.resize(static_cast<std::uint32_t>(s.size()));
    }
    // setOM's work on the planes, without its calls.
    word* values = omValueBits.data();
    word* dcs = omDCBits.data();
    for (std::uint32_t i = 0; i < s.size(); ++i) {
        const word bit = word{1} << (i % bitvector::wordBits);
        word& v = values[i / bitvector::wordBits];
        word& d = dcs[i / bitvector::wordBits];
        switch (s[i]) {
            case '0': v &= ~bit; d &= ~bit; break;
            case '1': v |= bit; d &= ~bit; break;
            case '-': v &= ~bit; d |= bit; break;
            case '~': v |= bit; d |= bit; break;
            default: throw RuntimeException("Term::setOM: Invalid value");
        }
    }
}

bool Term::contains(const Term& other) const {
    if (outputs() != other.outputs()) throw RuntimeException("Term::contains: Comparing incompatible terms");
    // Where this term is not '~' (value and dc both set) the planes must agree.
    const std::size_t words = omValueBits.wordCount();
    const word* v1 = omValueBits.data();
    const word* d1 = omDCBits.data();
    const word* v2 = other.omValueBits.data();
    const word* d2 = other.omDCBits.data();
    for (std::size_t w = 0; w < words; ++w) {
        const word mask = w + 1 == words ? omValueBits.lastWordMask() : ~word{0};
        // For "1~" against "10", position 0 lowest, the planes differ in 10, but v1 & d1 = 10
        // exempts that output, so nothing remains. '~' only exempts on this side: '1' here against
        // '~' there differs in dc and fails.
        if (((v1[w] ^ v2[w]) | (d1[w] ^ d2[w])) & ~(v1[w] & d1[w]) & mask) return false;
    }
    // Reached only when the outputs agree, so the timer and the input width check are skipped for
    // pairs already ruled out. The qualified name selects the cube test.
    return CubeStd::contains(other);
}

}  // namespace kaon
