/*
 * Insert probes the slots linearly from the key's hash and compares whole keys, so a hash
 * collision costs time but never merges two keys. Keys are only appended between resets, so
 * numbers already given out survive a regrow.
 */
#include "Kernel/WordKeyTable.h"

#include <algorithm>
#include <bit>

namespace kaon {

void WordKeyTable::Reset(std::size_t words, std::size_t expected) {
    keyWords = words;
    count = 0;
    keys.clear();
    // At most half full, so that a probe ends soon.
    slots.assign(std::bit_ceil(std::max<std::size_t>(16, 2 * expected)), 0);
}

std::size_t WordKeyTable::slotOf(const std::uint32_t* key) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (std::size_t j = 0; j < keyWords; ++j) {
        h = (h ^ key[j]) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    }
    return static_cast<std::size_t>(h) & (slots.size() - 1);
}

void WordKeyTable::grow() {
    slots.assign(2 * slots.size(), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = 0; k < count; ++k) {
        // The stored keys are all different, so the first free slot will do without comparing.
        std::size_t at = slotOf(keys.data() + k * keyWords);
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = static_cast<std::uint32_t>(k + 1);
    }
}

std::pair<std::size_t, bool> WordKeyTable::Insert(const std::uint32_t* key) {
    // Without a Reset there are no slots, and the mask needs a power of two.
    if (slots.empty()) slots.assign(16, 0);
    const std::size_t mask = slots.size() - 1;
    std::size_t at = slotOf(key);
    for (; slots[at] != 0; at = (at + 1) & mask) {
        const std::size_t k = slots[at] - 1;
        if (std::equal(key, key + keyWords, keys.data() + k * keyWords)) return {k, false};
    }
    const std::size_t k = count++;
    keys.insert(keys.end(), key, key + keyWords);
    slots[at] = static_cast<std::uint32_t>(k + 1);
    // With 16 slots the ninth key (18 > 16) doubles them to 32; the free slots left are what ends
    // a probe.
    if (2 * count > slots.size()) grow();
    return {k, true};
}

}  // namespace kaon
