// Every prime implicant of a multi-output function: the third implicant
// generator beside CD-Search and FC-Min, used by exact minimisation.
//
// A multi-output prime is a cube with a set of outputs such that the cube
// meets no off-set cube of those outputs and neither loses a literal nor
// drives another output and stays so. The primes of each output come from a
// cover of its care set (everything outside its off-set) by the unate
// recursion: split on the most binate input; the primes of the whole are the
// maximal pairwise intersections of the two halves' primes plus each half's
// primes with the split literal that no prime of the other half contains; a
// unate cover's primes are its cubes without the contained ones. The outputs
// are then merged pairwise (a tree over the outputs): the primes for an
// output set A+B are the maximal ones among the primes for A, for B, and the
// intersections of one of each with the union of their outputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kernel/PLA.h"

namespace kaon {

class Primes {
public:
    // source is read only (its sets are generated on demand); the primes are
    // appended to pool as type f terms, '1' at the outputs they drive and '0'
    // elsewhere, in a fixed order.
    Primes(PLA& source, PLA& pool);

    // Appends every prime and returns true; or, once a set of cubes held at
    // once outgrows cubeLimit, an allocation fails or the process CPU time
    // passes deadline, stops, leaves the pool unchanged and returns false.
    // When the held cubes outgrow the limit (or an allocation fails), a
    // second try thins each batch of intersections to its maximal cubes as
    // it is made, which holds far fewer cubes where the intersections nest,
    // and stops after thinnedTestLimit containment tests as well.
    bool Run();

    std::size_t cubeLimit = std::size_t{1} << 20;
    std::uint64_t thinnedTestLimit = std::uint64_t{1} << 30;  // about a second or two
    double deadline = 0;  // process CPU seconds; 0: none

private:
    // One try; testLimit 0: no thinning and no bound on the tests.
    bool generate(std::uint64_t testLimit);

    PLA& source;
    PLA& pool;
};

}  // namespace kaon
