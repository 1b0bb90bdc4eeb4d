// libFuzzer target for kaon-cover's reader and solvers: the first byte of the
// input chooses the covering method (0, 1, 3, 4) and whether method 0 weighs
// costs, the next two seed the heuristic's random sequence, and the rest is
// an OR-Library text.
//
// The reader may refuse the text only with its own I/O error. A problem it
// reads with at most 40 rows and 24 columns is solved: a problem with a row
// no column covers may end only with the solver's runtime error; any other
// must give a cover of every row at the cost it reports, within its lower
// bound, and an exact method (or a proven cover) must cost exactly the
// optimum found by an independent exhaustive search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Covering/ORLibrary.h"
#include "Covering/Solvers.h"
#include "Kernel/Exceptions.h"

namespace {

constexpr std::uint32_t kMaxRows = 40;
constexpr std::uint32_t kMaxColumns = 24;

[[noreturn]] void fail(const std::string& what, int method, const std::string& text) {
    std::cerr << what << " (method " << method << ")\n--- problem:\n" << text << '\n';
    std::abort();
}

// The least cost of a cover, by branching on the uncovered row with fewest
// columns: every cover holds one of them, and the k-th branch leaves out the
// columns of the earlier ones, so each cover is met once.
class Exhaustive {
public:
    explicit Exhaustive(const kaon::CovMatrix& m) : costs(m.costs) {
        rows.assign(m.rows(), 0);
        for (std::uint32_t r = 0; r < m.rows(); ++r)
            for (std::uint32_t c = 0; c < m.columns(); ++c)
                if (m.covers(r, c)) rows[r] |= std::uint32_t{1} << c;
        for (std::uint32_t c = 0; c < m.columns(); ++c) {
            std::uint64_t covers = 0;
            for (std::uint32_t r = 0; r < m.rows(); ++r)
                if (m.covers(r, c)) covers |= std::uint64_t{1} << r;
            columns.push_back(covers);
        }
    }

    std::int64_t optimum() {
        best = -1;
        const std::uint64_t all = rows.empty() ? 0 : (~std::uint64_t{0} >> (64 - rows.size()));
        search(all, ~std::uint32_t{0}, 0);
        return best;
    }

private:
    void search(std::uint64_t uncovered, std::uint32_t allowed, std::int64_t cost) {
        if (best >= 0 && cost >= best) return;
        if (uncovered == 0) {
            best = cost;
            return;
        }
        std::uint32_t branch = 0;
        int fewest = 33;
        for (std::uint32_t r = 0; r < rows.size(); ++r) {
            if (((uncovered >> r) & 1u) == 0) continue;
            const int n = __builtin_popcount(rows[r] & allowed);
            if (n < fewest) {
                fewest = n;
                branch = r;
            }
        }
        for (std::uint32_t left = rows[branch] & allowed; left != 0; left &= left - 1) {
            const auto c = static_cast<std::uint32_t>(__builtin_ctz(left));
            allowed &= ~(std::uint32_t{1} << c);
            search(uncovered & ~columns[c], allowed, cost + costs[c]);
        }
    }

    std::vector<std::int32_t> costs;
    std::vector<std::uint32_t> rows;     // per row, the columns covering it
    std::vector<std::uint64_t> columns;  // per column, the rows it covers
    std::int64_t best = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const int methods[] = {0, 1, 3, 4};
    const int method = methods[data[0] % 4];
    const bool costAware = (data[0] & 4) != 0;
    std::uint32_t state = 1u + data[1] + 256u * data[2];
    const kaon::RandomSource random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    std::istringstream in(text);
    kaon::CovMatrix matrix(0, 0);
    try {
        matrix = kaon::ReadORLibrary(in, "fuzz");
    } catch (const kaon::IOException& e) {
        if (e.getMessage().rfind("I/O Exception: Bad or damaged OR-Library file: fuzz: line ", 0) != 0)
            fail("unexpected reader message: " + e.getMessage(), method, text);
        return 0;
    }
    if (matrix.costs.size() != matrix.columns()) fail("costs and columns differ", method, text);
    if (matrix.rows() > kMaxRows || matrix.columns() > kMaxColumns) return 0;

    const std::int64_t optimum = Exhaustive(matrix).optimum();
    kaon::SolveLimits limits;
    limits.costAware = costAware;
    kaon::SolveOutcome outcome;
    try {
        outcome = kaon::SolveCoveringWithin(matrix, method, limits, random);
    } catch (const kaon::RuntimeException& e) {
        if (optimum < 0) return 0;
        fail("a coverable problem failed: " + e.getMessage(), method, text);
    }
    if (optimum < 0) fail("a problem without a cover was solved", method, text);

    std::vector<char> covered(matrix.rows(), 0), taken(matrix.columns(), 0);
    std::int64_t cost = 0;
    for (const std::int32_t c : outcome.columns) {
        if (c < 0 || static_cast<std::uint32_t>(c) >= matrix.columns()) fail("column out of range", method, text);
        const auto column = static_cast<std::uint32_t>(c);
        if (taken[column]) fail("column " + std::to_string(c + 1) + " taken twice", method, text);
        taken[column] = 1;
        cost += matrix.costs[column];
        for (const std::uint32_t r : matrix.rowsOf(column)) covered[r] = 1;
    }
    for (std::uint32_t r = 0; r < matrix.rows(); ++r)
        if (!covered[r]) fail("row " + std::to_string(r + 1) + " left uncovered", method, text);
    if (cost != outcome.cost) fail("reported cost " + std::to_string(outcome.cost) + ", columns cost " + std::to_string(cost), method, text);
    if (outcome.lowerBound > optimum)
        fail("lower bound " + std::to_string(outcome.lowerBound) + " above the optimum " + std::to_string(optimum), method, text);
    if ((method != 0 || outcome.proven) && cost != optimum)
        fail("cost " + std::to_string(cost) + (outcome.proven ? " proven" : "") + ", optimum " + std::to_string(optimum), method, text);
    if (method != 0 && !outcome.proven) fail("an exact method did not prove its cover", method, text);
    return 0;
}
