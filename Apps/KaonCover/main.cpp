// kaon-cover: solves one unate covering problem read from an OR-Library
// set-covering file with one of kaon's covering methods, through the same
// matrix and dispatch as the minimiser, and prints the cost, the columns and
// whether the cover is proven minimal.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Covering/ORLibrary.h"
#include "Covering/Solvers.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"

namespace {

// Returns the exit status 1, so a caller can print the syntax and leave in one statement. The text
// goes to standard error, which keeps standard output empty when the arguments are refused.
int usage() {
    std::cerr << "Syntax: kaon-cover [-CP n] [-t seconds] problem.txt\n"
                 "Reads a set-covering problem in the OR-Library format and prints the total cost\n"
                 "of the cover found on the first line, its columns (numbered from 1, in the\n"
                 "order taken) on the second, and on the third \"optimal\" when the cover is proven\n"
                 "minimal, else \"bound N (not proven)\" with the lower bound reached.\n"
                 "   -CP n     Set covering problem solution method:\n"
                 "                0 - LCMC heuristic (default; cost per covered row on unequal costs)\n"
                 "                1 - Aura-II (exact)\n"
                 "                3 - B&B driven by Lagrangean heuristic (exact)\n"
                 "                4 - fast exact solver\n"
                 "   -t s      CPU seconds before the search stops with its best cover (default: none)\n";
    return 1;
}

}  // namespace

// Options and the file name may come in either order, and a repeated option overrides the earlier
// one. Status 0 means a cover of every row was printed; bad arguments, a caught exception or an
// uncovered row give 1.
int main(int argc, char** argv) {
    int method = 0;
    kaon::SolveLimits limits;
    limits.progress = true;
    limits.costAware = true;
    std::string problem;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-CP") {
            // The increment steps onto the value, so the loop does not read it again as an
            // argument; reaching argc means the option came last without one.
            if (++i == argc) return usage();
            const std::string value = argv[i];
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), method);
            // Both tests are needed: from_chars accepts a leading number, so "4x" gives 4 without
            // an error but leaves end at the 'x'.
            if (ec != std::errc() || end != value.data() + value.size()) return usage();
        } else if (arg == "-t") {
            if (++i == argc) return usage();
            const std::optional<double> seconds = kaon::ParseSeconds(argv[i]);
            if (!seconds) return usage();
            limits.seconds = *seconds;
        } else if (arg.empty() || arg[0] == '-' || !problem.empty()) {
            return usage();
        } else {
            problem = arg;
        }
    }
    if (problem.empty()) return usage();

    try {
        const kaon::CovMatrix matrix = kaon::ReadORLibrary(problem);
        const kaon::SolveOutcome outcome = kaon::SolveCoveringWithin(matrix, method, limits);
        const std::vector<std::int32_t>& chosen = outcome.columns;
        // A cover that misses a row is never printed as a result.
        std::vector<char> covered(matrix.rows(), 0);
        // Recomputed from the matrix for the columns about to be printed; a column listed twice
        // would count twice.
        std::int64_t total = 0;
        for (std::int32_t c : chosen) {
            total += matrix.costs[static_cast<std::uint32_t>(c)];
            for (const std::uint32_t r : matrix.rowsOf(static_cast<std::uint32_t>(c))) covered[r] = 1;
        }
        // This runs before anything is written to standard output, so a failed check leaves no
        // partial result there.
        for (std::uint32_t r = 0; r < matrix.rows(); ++r) {
            if (covered[r] == 0) {
                std::cerr << "kaon-cover: the columns found leave row " << r + 1 << " uncovered\n";
                return 1;
            }
        }
        std::cout << total << '\n';
        // Columns are indexed from 0 inside and printed from 1: chosen {4, 0} prints "5 1".
        for (std::size_t i = 0; i < chosen.size(); ++i) std::cout << (i == 0 ? "" : " ") << chosen[i] + 1;
        std::cout << '\n';
        if (outcome.proven)
            std::cout << "optimal\n";
        else
            std::cout << "bound " << outcome.lowerBound << " (not proven)\n";
    } catch (const kaon::CException& e) {
        std::cerr << e.getMessage() << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "Not enough memory\n";
        return 1;
    }
    return 0;
}
