/*
 * Keeps packed cubes in one flat array, front first, so a hit or an addition reorders by moving
 * words. Lookups answer false for a cube whose stride differs from the held ones; Add adopts the
 * new stride and drops them.
 */
#include "Kernel/RecentCubes.h"

#include <algorithm>

#include "Kernel/PackedCube.h"

namespace kaon {

RecentCubes::RecentCubes(std::size_t cap) : capacity(cap) {}

bool RecentCubes::FindContaining(const CubeStd& c) {
    if (count == 0 || 2 * c.values().wordCount() != stride) return false;
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t* at = cubes.data() + k * stride;
        if (!packed::ContainsPlanes(at, c.dcs().data(), c.values().data(), stride / 2)) continue;
        std::rotate(cubes.data(), at, at + stride);
        return true;
    }
    return false;
}

bool RecentCubes::FrontContains(const CubeStd& c) const noexcept {
    return count != 0 && 2 * c.values().wordCount() == stride &&
           packed::ContainsPlanes(cubes.data(), c.dcs().data(), c.values().data(), stride / 2);
}

void RecentCubes::Add(const CubeStd& c) {
    if (capacity == 0) return;
    if (2 * c.values().wordCount() != stride) {
        stride = 2 * c.values().wordCount();
        count = 0;
    }
    cubes.resize(capacity * stride);
    count = std::min(count + 1, capacity);
    // Shifts the held cubes back one slot, last word first because the ranges overlap. With
    // capacity 4 and four held, cubes 0 to 2 move to 1 to 3, over the old last one.
    std::copy_backward(cubes.data(), cubes.data() + (count - 1) * stride, cubes.data() + count * stride);
    c.pack(cubes.data());
}

}  // namespace kaon
