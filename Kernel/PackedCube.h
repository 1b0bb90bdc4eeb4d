// Tests on packed cubes (CubeStd::pack): W care words (the fixed inputs),
// then W value words restricted to them. Inline, because the walks that use
// them (implicant tests, splits, containment) are the hot loops.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kaon::packed {

// Some minterm lies in both: no input fixed in both to different values.
inline bool Meets(const std::uint32_t* a, const std::uint32_t* b, std::size_t W) noexcept {
    for (std::size_t w = 0; w < W; ++w)
        if ((a[W + w] ^ b[W + w]) & a[w] & b[w]) return false;
    return true;
}

// Every minterm of b lies in a: b fixes every input a fixes, to a's value.
inline bool Contains(const std::uint32_t* a, const std::uint32_t* b, std::size_t W) noexcept {
    for (std::size_t w = 0; w < W; ++w)
        if ((a[w] & ~b[w]) != 0 || ((a[W + w] ^ b[W + w]) & a[w]) != 0) return false;
    return true;
}

// A packed cube a meets a cube given by its planes (dc and value words, as a
// CubeStd holds them): no input fixed in both to different values.
inline bool MeetsPlanes(const std::uint32_t* a, const std::uint32_t* dcs, const std::uint32_t* values,
                        std::size_t W) noexcept {
    for (std::size_t w = 0; w < W; ++w)
        if ((a[w] & ~dcs[w] & (a[W + w] ^ values[w])) != 0) return false;
    return true;
}

// A packed cube a contains a cube given by its planes: the cube fixes every
// input a fixes, to a's value.
inline bool ContainsPlanes(const std::uint32_t* a, const std::uint32_t* dcs, const std::uint32_t* values,
                           std::size_t W) noexcept {
    for (std::size_t w = 0; w < W; ++w)
        if ((a[w] & (dcs[w] | (a[W + w] ^ values[w]))) != 0) return false;
    return true;
}

inline std::uint32_t Literals(const std::uint32_t* a, std::size_t W) noexcept {
    std::uint32_t n = 0;
    for (std::size_t w = 0; w < W; ++w) n += static_cast<std::uint32_t>(std::popcount(a[w]));
    return n;
}

}  // namespace kaon::packed
