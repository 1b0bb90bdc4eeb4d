// What the implicant test said about the cubes seen before, per output. A
// pool lists the same cube many times (once per output whose search reached
// it, and as the copies that the expansion widens to the same cube), and
// whether a cube is an implicant of an output depends on the cube alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Kernel/Cube.h"
#include "Kernel/WordKeyTable.h"

namespace kaon {

class SettledCubes {
public:
    enum class Answer : std::uint8_t { Unknown, Implicant, NotImplicant };

    // Cubes of the given number of inputs; answers for outputs 0 .. outputs - 1.
    SettledCubes(std::uint32_t inputs, std::uint32_t outputs);

    // The entry of c (of the given number of inputs), made with every
    // answer unknown when c is new.
    std::size_t Find(const CubeStd& c);
    // Inline: asked once per undefined output of every pool term.
    Answer Of(std::size_t entry, std::uint32_t output) const noexcept {
        const std::uint32_t* known = answers.data() + 2 * answerWords * entry;
        const std::uint32_t bit = std::uint32_t{1} << (output % 32);
        if ((known[output / 32] & bit) == 0) return Answer::Unknown;
        return (known[answerWords + output / 32] & bit) != 0 ? Answer::Implicant : Answer::NotImplicant;
    }
    void Record(std::size_t entry, std::uint32_t output, bool implicant) noexcept;
    std::size_t size() const noexcept { return cubes.size(); }

private:
    std::size_t answerWords;             // one plane of output bits
    WordKeyTable cubes;                  // packed cubes (CubeStd::pack)
    std::vector<std::uint32_t> answers;  // per entry: outputs known, then outputs that are implicants
    std::vector<std::uint32_t> packed;   // scratch: the cube looked up
};

}  // namespace kaon
