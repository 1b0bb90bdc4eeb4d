// Complement of a single-output cover by the unate recursive paradigm.
//
// A binate cover is stripped of its common cube and split (Shannon) on its
// most binate variable; a unate cover is complemented through its personality
// matrix by a second recursion. Every result comes out in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kernel/SoPLA.h"

namespace kaon {

struct UnateInfo {
    CubeStd commonCube;
    std::int32_t splitVar = 0;
    bool hasFullCube = false;
};

// The words of cube storage one complement may hold at once (each of its
// cubes takes two planes of (inputs + 31) / 32 words). A complement that
// needs more raises "<function>: Not enough memory.", as a failed allocation
// does. Tests lower the limit to reach that path.
std::size_t ComplementWordLimit();
void SetComplementWordLimit(std::size_t words);

// The complement of F; F is left unchanged.
SoPLA PLAComplement(const SoPLA& F);
// The complement of the union of F and G, F's cubes first, without building
// the union; both are left unchanged.
SoPLA PLAComplement(const SoPLA& F, const SoPLA& G);
// The complement of F; F is used up (left empty).
SoPLA SingleOutputComplement(SoPLA& F);
// False for fewer than two cubes or a unate cover; otherwise fills info.
bool IsUnate(const SoPLA& F, UnateInfo& info);
SoPLA UnateComplement(const SoPLA& F);
SoPLA GeneratePersonalMatrix(const SoPLA& F);
CubeStd Monotone(const SoPLA& F);
SoPLA Pers_Unate_Complement(SoPLA& M);
std::int32_t UnateComplement_SplitSelect(const SoPLA& M);
SoPLA PersCofactiors(const SoPLA& M, std::uint32_t x, bool keepAll);
SoPLA Demorgan(const SoPLA& M, const CubeStd& row);
SoPLA Translate(const SoPLA& K, const CubeStd& p);
SoPLA MergeWithContainment(SoPLA& G0, SoPLA& G1, std::uint32_t x);

}  // namespace kaon
