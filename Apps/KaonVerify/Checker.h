// An independent checker of minimisation results.
//
// It decides, output by output, whether a result cover R is a correct
// minimisation of a source function: every on-set minterm lies in R, and R
// meets no off-set minterm. The sets of the source follow its type (a set the
// type does not list is the complement of the listed ones); the result is a
// type-f cover in which only '1' drives an output.
//
// Nothing here comes from the minimisation engine or the kernel's set
// generation: the checker keeps its own cubes and its own tautology test, so
// that a fault there cannot vouch for itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/PLA.h"

namespace kaon::verify {

// A list of cubes over n inputs in positional notation: per input two bits,
// "may be 0" and "may be 1", held in two planes of 64-bit words. '0' is (1,0),
// '1' is (0,1), '-' is (1,1).
class CubeList {
public:
    explicit CubeList(std::uint32_t nInputs);

    // Appends a cube given as a row of '0', '1', '-' (one per input).
    void add(const std::string& row);
    void append(const CubeList& other);

    std::uint32_t inputs() const noexcept { return n; }
    std::size_t size() const noexcept { return data.size() / stride; }
    bool empty() const noexcept { return data.empty(); }
    // Words per cube: the "may be 0" plane, then the "may be 1" plane.
    std::size_t words() const noexcept { return stride; }
    const std::uint64_t* cube(std::size_t k) const noexcept { return data.data() + k * stride; }
    // True when some cube holds the minterm (a row of '0' and '1').
    bool holds(const std::string& minterm) const;

private:
    std::uint32_t n;
    std::size_t stride;
    std::vector<std::uint64_t> data;
};

// One function as the checker reads it: sizes, which sets the terms list
// (type letters f, d, r), optional output names, and the terms as rows.
struct Function {
    std::uint32_t nInputs = 0;
    std::uint32_t nOutputs = 0;
    bool f = false;
    bool d = false;
    bool r = false;
    std::vector<std::string> outputNames;  // empty or one per output
    std::vector<std::string> inputRows;    // '0', '1', '-' per input
    std::vector<std::string> outputRows;   // '0', '1', '-', '~' per output
};

enum class Fault {
    None,         // the result is correct
    Sizes,        // the result has other input or output counts
    Uncovered,    // an on-set minterm lies outside the result's cover
    MeetsOffSet,  // the result's cover holds an off-set minterm
};

struct Verdict {
    Fault fault = Fault::None;
    std::uint32_t output = 0;  // the output of the counterexample, from 0
    std::string minterm;       // the counterexample, input 0 first
    // "equivalent", or "NOT equivalent: " and the fault.
    std::string text(const Function& source, const Function& result) const;
};

// Cofactor-based tautology of cube lists, with a counterexample when the
// answer is no. The scratch stacks are members so that repeated calls
// allocate nothing once they have grown.
class Tautology {
public:
    explicit Tautology(std::uint32_t nInputs);

    // True when the cubes of cover hold every minterm of the cube at
    // space[0 .. cover.words()); otherwise false, with a minterm of the space
    // that no cube holds in *counterexample.
    bool covers(const CubeList& cover, const std::uint64_t* space, std::string* counterexample);
    // covers() over the whole input space.
    bool isTautology(const CubeList& cover, std::string* counterexample);
    // covers() for the cube given as a row of '0', '1', '-'.
    bool covers(const CubeList& cover, const std::string& row, std::string* counterexample);

private:
    // A split on input var of the cubes [first, first + count), its
    // cofactors built from top on; value: the side being decided.
    struct Split {
        std::size_t first, count, top, var;
        int value;
    };

    bool split(std::size_t first, std::size_t count);
    int settle(std::size_t first, std::size_t& count);
    std::size_t choose(std::size_t first, std::size_t count);
    std::pair<std::size_t, std::size_t> cofactor(const Split& s);
    void fail(std::size_t depth);

    std::uint32_t n;
    std::size_t half;                   // words per plane
    std::uint64_t lastMask;             // bits in use in the last word of a plane
    std::vector<std::uint64_t> cubes;   // the cofactored covers of every level
    std::vector<std::uint64_t> spaces;  // the space cube of every level
    std::vector<std::uint64_t> has0;    // inputs with a '0' literal in some cube
    std::vector<std::uint64_t> has1;    // inputs with a '1' literal in some cube
    std::vector<std::uint32_t> counts;  // literal counts for choosing a split
    std::vector<Split> splits;          // the open splits, one per level
    std::string* found = nullptr;       // where fail() writes the minterm
};

// The function of a PLA container as its reader left it: values that the
// type does not declare are already '~'.
Function FunctionOf(const PLA& pla);

// Decides whether result is a correct minimisation of source. A source
// without any type letter (a file without terms) counts as type fd.
Verdict Check(const Function& source, const Function& result);

}  // namespace kaon::verify
