#include "Kernel/SettledCubes.h"

#include <algorithm>

namespace kaon {

SettledCubes::SettledCubes(std::uint32_t inputs, std::uint32_t outputs)
    : keyWords(2 * ((static_cast<std::size_t>(inputs) + 31) / 32)),
      answerWords((static_cast<std::size_t>(outputs) + 31) / 32),
      table(64, 0),
      packed(keyWords) {}

std::size_t SettledCubes::SlotOf(const std::uint32_t* key) const noexcept {
    std::uint64_t h = 0x9e3779b97f4a7c15u;
    for (std::size_t j = 0; j < keyWords; ++j) h = (h ^ key[j]) * 0xff51afd7ed558ccdu;
    return static_cast<std::size_t>(h ^ (h >> 29)) & (table.size() - 1);
}

void SettledCubes::Grow() {
    table.assign(2 * table.size(), 0);
    for (std::size_t e = 0; e < entries; ++e) {
        std::size_t s = SlotOf(keys.data() + e * keyWords);
        while (table[s] != 0) s = (s + 1) & (table.size() - 1);
        table[s] = static_cast<std::uint32_t>(e + 1);
    }
}

std::size_t SettledCubes::Find(const CubeStd& c) {
    c.pack(packed.data());
    std::size_t s = SlotOf(packed.data());
    for (; table[s] != 0; s = (s + 1) & (table.size() - 1)) {
        const std::size_t e = table[s] - 1;
        if (std::equal(packed.begin(), packed.end(), keys.begin() + static_cast<std::ptrdiff_t>(e * keyWords))) return e;
    }
    const std::size_t e = entries++;
    keys.insert(keys.end(), packed.begin(), packed.end());
    answers.resize(answers.size() + 2 * answerWords, 0);
    table[s] = static_cast<std::uint32_t>(e + 1);
    // At most half full, so that a probe ends soon.
    if (2 * entries > table.size()) Grow();
    return e;
}

void SettledCubes::Record(std::size_t entry, std::uint32_t output, bool implicant) noexcept {
    std::uint32_t* known = answers.data() + 2 * answerWords * entry;
    const std::uint32_t bit = std::uint32_t{1} << (output % 32);
    known[output / 32] |= bit;
    if (implicant) known[answerWords + output / 32] |= bit;
}

}  // namespace kaon
