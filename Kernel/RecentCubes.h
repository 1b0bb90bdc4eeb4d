// A short list of cubes that share a property every subcube shares (being an
// implicant of one output), most recently used first: a cube inside one of
// them has the property without a test. Walks that meet many small cubes
// inside few large ones answer most tests here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Kernel/Cube.h"

namespace kaon {

class RecentCubes {
public:
    // Holds at most capacity cubes.
    explicit RecentCubes(std::size_t capacity);

    void Clear() noexcept { count = 0; }
    std::size_t size() const noexcept { return count; }
    // Moves the first held cube containing c to the front; false when none does.
    bool FindContaining(const CubeStd& c);
    // The front cube contains c (false when nothing is held).
    bool FrontContains(const CubeStd& c) const noexcept;
    // Holds c at the front; past the capacity the least recently used goes.
    void Add(const CubeStd& c);

private:
    std::size_t capacity;
    std::size_t count = 0;
    std::size_t stride = 0;             // words per cube: care words, then value words
    std::vector<std::uint32_t> cubes;   // packed (CubeStd::pack), front first
};

}  // namespace kaon
