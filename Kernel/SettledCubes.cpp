/*
 * Gives each distinct packed cube an entry number and keeps two bit planes per entry in one flat
 * array; Record and Of index it with the entry that Find returned.
 */
#include "Kernel/SettledCubes.h"

namespace kaon {

SettledCubes::SettledCubes(std::uint32_t inputs, std::uint32_t outputs)
    : answerWords((static_cast<std::size_t>(outputs) + 31) / 32),
      packed(2 * ((static_cast<std::size_t>(inputs) + 31) / 32)) {
    cubes.Reset(packed.size(), 32);
}

std::size_t SettledCubes::Find(const CubeStd& c) {
    c.pack(packed.data());
    const auto [entry, added] = cubes.Insert(packed.data());
    if (added) answers.resize(answers.size() + 2 * answerWords, 0);
    return entry;
}

void SettledCubes::Record(std::size_t entry, std::uint32_t output, bool implicant) noexcept {
    // With 40 outputs a plane is 2 words: entry 3 starts at word 12, and output 35 is bit 3 of
    // words 13 and 15.
    std::uint32_t* known = answers.data() + 2 * answerWords * entry;
    const std::uint32_t bit = std::uint32_t{1} << (output % 32);
    known[output / 32] |= bit;
    if (implicant) known[answerWords + output / 32] |= bit;
}

}  // namespace kaon
