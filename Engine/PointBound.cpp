// Which minterm of an on-set cube makes the best point is not known, so the
// greedy runs several times: first on each cube's lowest minterm, then on
// twice as many minterms per cube each time (a cube's minterms are pairwise
// compatible, so at most one of them is taken), and the largest set counts.
// Most compatible pairs fail on the first off-set cube that blocks them, so
// the pairwise test is cheap in practice.
//
// Each greedy takes the points with the fewest compatible partners first, as
// a minimum-degree heuristic for an independent set; counting partners needs
// every pair, so where that would spend more than half the budget the points
// are taken smallest on-set cube first instead (a small cube is surrounded by
// off-set, and its point has few partners).
#include "Engine/PointBound.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kaon {

namespace {

using Word = std::uint32_t;

// Each greedy after the first takes twice as many points per cube, up to this.
constexpr std::uint32_t MostPointsPerCube = 32;

struct Point {
    std::uint32_t output;
    std::uint32_t literals;  // of the on-set cube it came from
    std::vector<Word> value;  // W words, one bit per input
};

class Compatibility {
public:
    Compatibility(PLA& source, std::size_t words) : W(words), mask(words, 0) {
        for (std::uint32_t v = 0; v < source.nInputs; ++v) mask[v / 32] |= 1u << (v % 32);
        for (std::uint32_t i = 0; i < source.nOutputs; ++i) off.push_back(&source.packedOffSet(i));
    }

    // Whether one term can cover both points; adds the off-set cubes tested to work.
    bool operator()(const Point& a, const Point& b, std::uint64_t& work) const {
        return fits(a, b, a.output, work) && (b.output == a.output || fits(a, b, b.output, work));
    }

    // Whether the point alone lies outside its output's off-set.
    bool consistent(const Point& a, std::uint64_t& work) const { return fits(a, a, a.output, work); }

private:
    // The supercube of a and b meets no off-set cube of output i.
    bool fits(const Point& a, const Point& b, std::uint32_t i, std::uint64_t& work) const {
        const PLA::PackedCover& R = *off[i];
        work += R.cubes;
        for (std::size_t k = 0; k < R.cubes; ++k) {
            const Word* r = R.words.data() + 2 * W * k;
            bool meets = true;
            for (std::size_t w = 0; w < W && meets; ++w) {
                const Word agree = ~(a.value[w] ^ b.value[w]) & mask[w];
                meets = ((a.value[w] ^ r[W + w]) & r[w] & agree) == 0;
            }
            if (meets) return false;
        }
        return true;
    }

    std::size_t W;
    std::vector<Word> mask;  // the input bits of a word
    std::vector<const PLA::PackedCover*> off;
};

// The points of every on-set cube: its lowest minterm, its highest, then
// minterms of a fixed pseudo-random sequence, perCube in all (fewer where the
// cube has fewer); one per distinct minterm and output.
std::vector<Point> pointsOf(PLA& source, std::uint32_t perCube) {
    const std::size_t W = (std::size_t{source.nInputs} + 31) / 32;
    std::vector<Point> points;
    std::vector<Word> packed(2 * W);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint32_t i = 0; i < source.nOutputs; ++i)
        for (const CubeStd& cube : source.getOnSet(i)) {
            cube.pack(packed.data());
            for (std::uint32_t k = 0; k < perCube; ++k) {
                Point p{i, cube.literalCount(), std::vector<Word>(W)};
                for (std::size_t w = 0; w < W; ++w) {
                    state = state * 6364136223846793005u + 1442695040888963407u;
                    const Word free = k == 0 ? 0 : k == 1 ? ~0u : static_cast<Word>(state >> 32);
                    p.value[w] = packed[W + w] | (free & ~packed[w]);
                }
                points.push_back(std::move(p));
            }
        }
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        return a.output != b.output ? a.output < b.output : a.value < b.value;
    });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Point& a, const Point& b) { return a.output == b.output && a.value == b.value; }),
                 points.end());
    return points;
}

// The size of an independent set of points by the greedy; adds the off-set
// cubes tested to work and stops past workLimit.
std::uint64_t independentPoints(const std::vector<Point>& points, const Compatibility& compatible, double offCubes,
                                std::uint64_t workLimit, std::uint64_t& work) {
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::uint64_t> partners(points.size(), 0);
    const double pairs = 0.5 * static_cast<double>(points.size()) * static_cast<double>(points.size() - 1);
    if (static_cast<double>(work) + pairs * 2 * offCubes <= static_cast<double>(workLimit) / 2) {
        for (std::size_t a = 0; a < points.size(); ++a)
            for (std::size_t b = a + 1; b < points.size(); ++b)
                if (compatible(points[a], points[b], work)) {
                    ++partners[a];
                    ++partners[b];
                }
    } else {
        for (std::size_t a = 0; a < points.size(); ++a) partners[a] = std::uint64_t{0} - points[a].literals;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return partners[a] < partners[b]; });

    std::vector<std::size_t> chosen;
    for (const std::size_t p : order) {
        if (work > workLimit && !chosen.empty()) break;
        // A point in its own output's off-set has no cover at all; the
        // minimisation reports that, not the bound.
        if (!compatible.consistent(points[p], work)) continue;
        if (std::none_of(chosen.begin(), chosen.end(), [&](std::size_t q) { return compatible(points[p], points[q], work); }))
            chosen.push_back(p);
    }
    return chosen.size();
}

}  // namespace

std::uint64_t PointBound(PLA& source, std::uint64_t workLimit) {
    const std::size_t W = (std::size_t{source.nInputs} + 31) / 32;
    const Compatibility compatible(source, W);
    double offCubes = 0;
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) offCubes += static_cast<double>(source.packedOffSet(i).cubes);
    offCubes /= source.nOutputs;
    std::uint64_t work = 0, best = 0;
    for (std::uint32_t perCube = 1; perCube <= MostPointsPerCube && (perCube == 1 || work <= workLimit); perCube *= 2) {
        const std::vector<Point> points = pointsOf(source, perCube);
        if (points.empty()) return 0;
        best = std::max(best, independentPoints(points, compatible, offCubes, workLimit, work));
    }
    return best;
}

}  // namespace kaon
