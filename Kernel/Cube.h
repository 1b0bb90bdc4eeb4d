// Cubes (products of input literals) and terms (a cube plus one value per
// output).
//
// A row is held as two bit planes only, read word-wise by the tests; the
// characters of the file format are derived from them on demand (a string
// per row made the strings and their heap blocks most of a term's memory).
// The setters here are the only way to change a row.
//
//   input  '0' -> value 0, dc 0     output '0' -> value 0, dc 0
//          '1' -> value 1, dc 0            '1' -> value 1, dc 0
//          '-' -> value 0, dc 1            '-' -> value 0, dc 1
//                                          '~' -> value 1, dc 1  (undefined)
#pragma once

#include <cstdint>
#include <string>

#include "Kernel/Bitvector.h"

namespace kaon {

// Working fields of a cube, see the owners that use them: one word, copied
// as one (as bit-fields of the cube itself they would be copied field by
// field). termIndex holds fewer than 2^30 terms.
struct CubeWorkingFields {
    std::int32_t termIndex : 31 = -1;  // position in the container's index
    bool mark : 1 = false;             // FC-Min: term to delete

    // Sets termIndex to k.
    void setTermIndex(std::size_t k) noexcept { termIndex = static_cast<std::int32_t>(k & 0x3FFFFFFFu); }
};

class CubeStd : public CubeWorkingFields {
public:
    CubeStd() = default;
    // n literals, all '-'. n = 0 raises "bitvector:: Zero vector size".
    explicit CubeStd(std::uint32_t n);

    // A new cube holding only the input row of another cube or term (no
    // working fields, dcCount unknown).
    static CubeStd inputPartOf(const CubeStd& other);

    // Re-initialises as construction with n does.
    void Init(std::uint32_t n);

    void setLit_0(std::uint32_t i);
    void setLit_1(std::uint32_t i);
    void setLit_dc(std::uint32_t i);
    void setLit(std::uint32_t i, char c);
    void setCube(const std::string& s);
    std::string getCube() const { return im(); }
    // 0 for '0', 1 for '1', 2 for '-', read from the planes.
    int getLit2(std::uint32_t i) const;

    // True when the cubes share a minterm.
    bool intersects(const CubeStd& other) const;
    // True when every minterm of other lies in this cube.
    bool contains(const CubeStd& other) const;
    bool isUniversal() const noexcept;

    // Untimed word-wise forms of intersects/contains for loops that time
    // themselves once per walk; sizes must already agree.
    bool intersectsRaw(const CubeStd& other) const noexcept;
    bool containsRaw(const CubeStd& other) const noexcept;
    // Writes the cube as 2 * values().wordCount() words for walks over packed
    // covers: the care plane (fixed literals, nothing past the last), then the
    // value plane restricted to it.
    void pack(std::uint32_t* out) const noexcept;

    std::uint32_t size() const noexcept { return valueBits.size(); }
    // The literal character at i, unchecked.
    char lit(std::uint32_t i) const noexcept {
        const unsigned at = i % bitvector::wordBits;
        if ((dcBits.data()[i / bitvector::wordBits] >> at) & 1u) return '-';
        return (valueBits.data()[i / bitvector::wordBits] >> at) & 1u ? '1' : '0';
    }
    // The input row as the file writes it.
    std::string im() const;
    const bitvector& values() const noexcept { return valueBits; }
    const bitvector& dcs() const noexcept { return dcBits; }

    // The cached number of '-' literals, or -1 while not computed.
    std::int32_t getDcCount() const noexcept { return dcCount; }
    // The number of '-' literals, computed and cached on first use.
    std::int32_t countDc() const noexcept;
    // Number of fixed literals.
    std::uint32_t literalCount() const noexcept { return size() - static_cast<std::uint32_t>(countDc()); }

private:
    // The planes and the small fields in words of their own: a term is a
    // node of the pool's list, and the pool is most of the heap.
    bitvector valueBits;
    bitvector dcBits;
    mutable std::int32_t dcCount = -1;
};

class Term : public CubeStd {
public:
    Term() = default;
    // n inputs all '-', m outputs all '~'.
    Term(std::uint32_t n, std::uint32_t m);

    void setOM_0(std::uint32_t i);
    void setOM_1(std::uint32_t i);
    void setOM_dc(std::uint32_t i);
    void setOM_undef(std::uint32_t i);
    void setOM(std::uint32_t i, char c);
    void setOM(const std::string& s);

    // Inline: the loops over the outputs call these for every output.
    bool isOM_0(std::uint32_t i) const { return checkedOM(i, "Term::isOM_0: Index out of range") == 0u; }
    bool isOM_1(std::uint32_t i) const { return checkedOM(i, "Term::isOM_1: Index out of range") == 1u; }
    bool isOM_dc(std::uint32_t i) const { return checkedOM(i, "Term::isOM_dc: Index out of range") == 2u; }
    bool isOM_undef(std::uint32_t i) const { return checkedOM(i, "Term::isOM_undef: Index out of range") == 3u; }
    std::string getOM() const { return omString(); }

    // The output character at i, unchecked.
    char om(std::uint32_t i) const noexcept { return "01-~"[omBits(i)]; }
    // The output row as the file writes it.
    std::string omString() const;
    std::uint32_t outputs() const noexcept { return omValueBits.size(); }
    const bitvector& omValues() const noexcept { return omValueBits; }
    const bitvector& omDCs() const noexcept { return omDCBits; }

    using CubeStd::contains;
    // For every output where this term is not '~' the other has the same
    // character, and this cube contains the other's cube.
    bool contains(const Term& other) const;
    // The same input and output rows.
    bool sameRows(const Term& other) const noexcept {
        return values() == other.values() && dcs() == other.dcs() && omValueBits == other.omValueBits &&
               omDCBits == other.omDCBits;
    }
    // A hash of the rows, alike for terms with the same rows: for the tables
    // that find repeated terms, inline as their probes are.
    std::uint64_t rowsHash() const noexcept {
        // Each character has its own pair of bits, so equal rows are equal
        // planes; the bits past a plane's end are not part of it.
        return mixPlane(mixPlane(mixPlane(mixPlane(0x9E3779B97F4A7C15u, values()), dcs()), omValueBits), omDCBits);
    }

private:
    // Mixes the words of a plane into h, the unused high bits of the last one cleared.
    static std::uint64_t mixPlane(std::uint64_t h, const bitvector& plane) noexcept {
        const std::size_t words = plane.wordCount();
        if (words == 0) return h;
        const auto mix = [&h](bitvector::word_type word) {
            h = (h ^ word) * 0xBF58476D1CE4E5B9u;
            h ^= h >> 31;
        };
        for (std::size_t j = 0; j + 1 < words; ++j) mix(plane.data()[j]);
        mix(plane.data()[words - 1] & plane.lastWordMask());
        return h;
    }

    // Output i as value + 2 * dc.
    unsigned omBits(std::uint32_t i) const noexcept {
        const std::uint32_t w = i / bitvector::wordBits;
        const unsigned at = i % bitvector::wordBits;
        return ((omValueBits.data()[w] >> at) & 1u) | ((omDCBits.data()[w] >> at) & 1u) << 1;
    }
    unsigned checkedOM(std::uint32_t i, const char* outOfRange) const {
        if (i >= outputs()) throwOutOfRange(outOfRange);
        return omBits(i);
    }
    [[noreturn]] static void throwOutOfRange(const char* message);
    void putOM(std::uint32_t i, bool value, bool dc);

    bitvector omValueBits;
    bitvector omDCBits;
};

// The covering keeps its working data per term on its side: the pool's
// list nodes stay small.
static_assert(sizeof(Term) == 4 * sizeof(bitvector) + 8);

}  // namespace kaon
