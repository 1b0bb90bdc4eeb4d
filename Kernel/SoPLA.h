// A single-output function as a cover: an ordered list of cubes whose union
// is the function. The element type of a PLA's per-output sets and the cover
// type of the complement.
#pragma once

#include <cstdint>
#include <list>

#include "Kernel/Cube.h"

namespace kaon {

class SoPLA {
public:
    using List = std::list<CubeStd>;  // positions stay valid under insertion and removal
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;

    SoPLA() = default;

    // A new empty cover with the same input count.
    SoPLA CopyHeader() const;
    // Appends a copy of x (fixing nInputs on the first cube); returns its position.
    iterator AppendTerm(const CubeStd& x);
    iterator AppendTerm(CubeStd&& x);
    void AppendAll(const SoPLA& other);
    // Moves all cubes of other to the end of this list; other is left empty.
    void Splice(SoPLA& other);
    iterator EraseTerm(iterator pos);
    void Clear() { terms.clear(); }
    // The cofactor of this cover with respect to c.
    SoPLA Cofactor(const CubeStd& c) const;

    std::uint32_t nInputs = 0;  // width of every cube; 0 until fixed

    iterator begin() noexcept { return terms.begin(); }
    iterator end() noexcept { return terms.end(); }
    const_iterator begin() const noexcept { return terms.begin(); }
    const_iterator end() const noexcept { return terms.end(); }
    std::size_t size() const noexcept { return terms.size(); }
    bool empty() const noexcept { return terms.empty(); }
    CubeStd& front() { return terms.front(); }
    const CubeStd& front() const { return terms.front(); }
    CubeStd& back() { return terms.back(); }

private:
    List terms;
};

}  // namespace kaon
