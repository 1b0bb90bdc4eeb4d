// Numbers keys of a fixed number of 32-bit words (packed cubes, term
// planes) in the order they first arrive: the keys sit side by side in one
// array, with an open-addressed table of key numbers over it, so a key costs
// its words and a slot or two, not a heap block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kaon {

class WordKeyTable {
public:
    // Forgets every key; from now on keys have the given number of words,
    // with room for the expected number before the table regrows.
    void Reset(std::size_t words, std::size_t expected = 0);
    // The number of the key (words() words long) and whether it is new.
    std::pair<std::size_t, bool> Insert(const std::uint32_t* key);
    std::size_t size() const noexcept { return count; }
    std::size_t words() const noexcept { return keyWords; }

private:
    std::size_t slotOf(const std::uint32_t* key) const noexcept;
    void grow();

    std::size_t keyWords = 0;
    std::size_t count = 0;
    std::vector<std::uint32_t> keys;   // key k at k * keyWords
    std::vector<std::uint32_t> slots;  // 1 + key number, 0 for free; a power of two long
};

}  // namespace kaon
