#include "Covering/Solvers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "Covering/Aura.h"
#include "Covering/FastCover.h"
#include "Covering/GreedyCover.h"
#include "Covering/HeurCover.h"
#include "Covering/LagBaBCover.h"
#include "Covering/SearchProgress.h"
#include "Kernel/Exceptions.h"

namespace kaon {

RandomSource DefaultRandomSource() {
    return [] { return std::rand(); };
}

std::vector<std::int32_t> SolveCovering(const CovMatrix& matrix, int method, const RandomSource& random) {
    switch (method) {
        case 0:
            return HeurCover(matrix, random).Solve();
        case 1: {
            // The limit is recorded but time checking stays off: the search
            // always runs to its end, so the cover is minimal.
            Aura aura(matrix);
            aura.setTimeLimit(100);
            return aura.Solve();
        }
        case 3: {
            LagBaBCover solver(matrix);
            return solver.Solve();
        }
        case 4:
            return FastCover(matrix).Solve(SolveLimits{}).columns;
        default:
            throw RuntimeException("Cover::Method not implemented yet");
    }
}

SolveOutcome SolveCoveringWithin(const CovMatrix& matrix, int method, const SolveLimits& limits,
                                 const RandomSource& random) {
    if (method == 4) return FastCover(matrix).Solve(limits);
    SolveOutcome outcome;
    const bool weighted = method == 0 && limits.costAware &&
                          std::adjacent_find(matrix.costs.begin(), matrix.costs.end(),
                                             std::not_equal_to<>()) != matrix.costs.end();
    // The progress line only for the exact searches: a heuristic solve
    // runs none of their code, so their text pages stay out of its run.
    if (method == 1) {
        SearchProgress progress(limits.progress);
        // Without a limit the time check stays off, as in SolveCovering.
        Aura aura(matrix);
        aura.setTimeLimit(limits.seconds > 0 ? limits.seconds : 100);
        aura.setTimeCheck(limits.seconds > 0);
        aura.setProgress(&progress);
        outcome.columns = aura.Solve();
        outcome.stopped = aura.stats().stoppedByTimeLimit;
    } else if (method == 3) {
        SearchProgress progress(limits.progress);
        LagBaBCover solver(matrix);
        if (limits.seconds > 0) solver.setTimeLimit(limits.seconds);
        solver.setProgress(&progress);
        outcome.columns = solver.Solve();
        outcome.stopped = solver.stopped();
    } else {
        outcome.columns = weighted ? WeightedGreedyCover(matrix) : SolveCovering(matrix, method, random);
    }
    for (const std::int32_t c : outcome.columns) outcome.cost += matrix.costs[static_cast<std::uint32_t>(c)];
    // An exact method that ran to its end has a minimal cover; any other
    // cover gets the Lagrangean bound of the root.
    outcome.proven = (method == 1 || method == 3) && !outcome.stopped;
    if (outcome.proven) {
        outcome.lowerBound = outcome.cost;
    } else if (limits.costAware || outcome.stopped) {
        outcome.lowerBound = matrix.rows() == 0 ? 0 : std::min(outcome.cost, FastCover(matrix).RootBound(outcome.cost));
        outcome.proven = outcome.lowerBound >= outcome.cost;
    }
    return outcome;
}

}  // namespace kaon
