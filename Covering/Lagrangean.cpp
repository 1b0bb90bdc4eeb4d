/*
 * Bounds a covering node from both sides by repeated subgradient steps and keeps the cheapest
 * cover found on the way. Run calls Init, which builds the row and column lists and a greedy
 * cover, then FirstStep, which computes reduced costs, slacks and subgradients in full. Each later
 * Step corrects those stored values for the multipliers that moved and then moves the multipliers
 * again. PrimalHeuristic has to follow each step, because it starts from the x and rowCovered that
 * CoverWithX has just left behind.
 */
#include "Covering/Lagrangean.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace kaon {

namespace {

// Rounds a value evaluated in double to the single precision it is stored in.
// A sum, difference or quotient of two floats needs no detour: rounded once
// to float it is the same whether evaluated in float or in double, so those
// steps are written in float.
inline float F(double value) { return static_cast<float>(value); }

// The clamp keeps the result inside the 64-bit range, since converting a larger double to an
// integer is undefined. 2.1 gives 3 and -0.5 gives 0.
std::int64_t CeilOf(double value) {
    constexpr double top = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(std::ceil(value), -top, top));
}

}  // namespace

void LagState::Alert(const char* text) { std::printf("\n%s\n", text); }

// The single-precision L(u) can round up across an integer, and its ceiling
// would then cut nodes that the true bound does not. A higher ceiling is
// accepted only as far as L(u) for the same u, summed in double, supports it.
void LagState::RaiseLowerCeil() {
    const std::int64_t claimed = CeilOf(bestLower);
    // The double sum walks the whole incidence, so it is made only when the float bound would lift
    // the ceiling. It reads the current u and therefore has to run before the multipliers move.
    if (claimed <= bestLowerCeil) return;
    double total = 0;
    for (std::int32_t i = 0; i < m; ++i) total += u[i];
    for (std::int32_t j = 0; j < n; ++j) {
        double reduced = cost[j];
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) reduced -= u[colRows[k]];
        if (reduced < 0) total += reduced;
    }
    // The margin grows with the total, so that rounding left in the double sum cannot lift the
    // ceiling either. With bestLower 12.00001 the claim is 13; a double total of 12 less about
    // 1.2e-8 has ceiling 12, and 12 is stored.
    const double margin = 1e-9 * std::max(1.0, std::fabs(total));
    bestLowerCeil = std::max(bestLowerCeil, std::min(claimed, CeilOf(total - margin)));
}

// Sums the u first and subtracts once, in list order. MatchesScratch compares the results with !=,
// so another order of summing could make equal states look different.
float LagState::ReducedCost(std::int32_t j) const {
    float sum = 0;
    for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k)
        sum += u[colRows[k]];
    return cost[j] - sum;
}

// Positive when the v of the row's columns sum to less than one; a row without columns has slack
// 1.
float LagState::RowSlack(std::int32_t i) const {
    float sum = 0;
    for (std::int32_t k = rowStart[i]; k < rowStart[i + 1]; ++k)
        sum += v[rowCols[k]];
    return 1.0f - sum;
}

// Prepares the state for one node. The matrix pointer and both spans refer to the caller's data,
// which must outlive the run; the vectors keep their storage from node to node.
void LagState::Init(const LagNode& node, int stallLimitArg, float stepFactor, float lambdaMinArg) {
    matrix = &node.matrix;
    rowMap = node.rows;
    colMap = node.columns;
    m = static_cast<std::int32_t>(rowMap.size());
    n = static_cast<std::int32_t>(colMap.size());
    const auto rows = static_cast<std::size_t>(m);
    const auto cols = static_cast<std::size_t>(n);

    x.assign(cols, 0);
    candidate.assign(cols, 0);
    bestCover.assign(cols, 0);
    rowCovered.assign(rows, 0);
    reducedCost.assign(cols, 0.0f);
    lagValue = bestLower = lastBestLower = 0;
    bestLowerCeil = 0;
    lowerStall = upperStall = 0;

    stallLimit = stallLimitArg;
    lambdaU = lambdaV = stepFactor;
    lambdaMin = lambdaMinArg;

    // Both directions of the incidence, in node order: the columns of a row
    // from the node's columns in order, each walking its matrix rows; the
    // rows of a column by transposing.
    cost.resize(cols);
    // A float holds integers exactly only up to 2^24, so the totals of covers are summed from the
    // matrix's integer costs and not from this copy.
    for (std::size_t j = 0; j < cols; ++j) cost[j] = static_cast<float>(matrix->costs[colMap[j]]);
    // The map only grows. New entries start at -1 and the old ones were set back to -1 by the
    // previous Init.
    if (nodeRowOf.size() < matrix->rows()) nodeRowOf.resize(matrix->rows(), -1);
    for (std::int32_t i = 0; i < m; ++i) nodeRowOf[rowMap[i]] = i;
    rowStart.assign(rows + 1, 0);
    colStart.assign(cols + 1, 0);
    // Each count goes one place past its row, so the running sum turns counts into start
    // positions: rows with 2, 0 and 3 columns give 0, 2, 2, 5.
    for (std::size_t j = 0; j < cols; ++j)
        for (const std::uint32_t r : matrix->rowsOf(static_cast<std::uint32_t>(colMap[j])))
            if (nodeRowOf[r] >= 0) ++rowStart[nodeRowOf[r] + 1];
    for (std::size_t i = 0; i < rows; ++i) rowStart[i + 1] += rowStart[i];
    rowCols.resize(static_cast<std::size_t>(rowStart[rows]));
    coverCount.assign(rows, 0);  // fill positions per row
    // Columns are visited in node order, so every row's list begins with its cheapest column.
    // GreedyCover and rowBound rely on that first entry.
    for (std::int32_t j = 0; j < n; ++j) {
        for (const std::uint32_t r : matrix->rowsOf(static_cast<std::uint32_t>(colMap[j]))) {
            const std::int32_t i = nodeRowOf[r];
            if (i < 0) continue;
            rowCols[rowStart[i] + coverCount[i]++] = j;
            ++colStart[j + 1];
        }
    }
    // Only the entries set above are reset, which is cheaper than clearing the map. One left
    // behind would let a later node take a row that is not its own.
    for (std::int32_t i = 0; i < m; ++i) nodeRowOf[rowMap[i]] = -1;
    for (std::size_t j = 0; j < cols; ++j) colStart[j + 1] += colStart[j];
    colRows.resize(rowCols.size());
    coverCount.assign(cols, 0);  // fill positions per column, reused below as a per-row count
    for (std::int32_t i = 0; i < m; ++i)
        for (std::int32_t k = rowStart[i]; k < rowStart[i + 1]; ++k) {
            const std::int32_t j = rowCols[k];
            colRows[colStart[j] + coverCount[j]++] = i;
        }

    u.assign(rows, 1.0f);
    v.assign(cols, 1.0f);
    uStar.assign(rows, 0.0f);
    rowBound.assign(rows, 0.0f);
    rowSlack.assign(rows, 0.0f);
    s.assign(rows, 0);
    g.assign(cols, 0.0f);
    rowChanged.assign(rows, 0);
    colChanged.assign(cols, 0);
    rowMarked.assign(rows, 0);
    colMarked.assign(cols, 0);
    workCost.assign(cols, 0.0f);
    // Back to one entry per row: PrimalHeuristic clears this vector without resizing it.
    coverCount.assign(rows, 0);

    // Needs the finished lists and a cleared rowCovered. It sets heuristicCost and bestUpper, from
    // which FirstStep takes its step length.
    GreedyCover();
    lowerStopped = upperStopped = false;
    branchColumn = -1;
}

// A row without any column is left uncovered: it has nothing to take, and
// the heuristic reports it.
void LagState::GreedyCover() {
    // Each row still uncovered takes its first column. That column cannot be in the cover already,
    // or the row would be covered, so no cost is added twice.
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < m; ++i) {
        if (rowCovered[i] || rowStart[i] == rowStart[i + 1]) continue;
        const std::int32_t j = rowCols[rowStart[i]];
        total += matrix->costs[colMap[j]];
        bestCover[j] = 1;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) rowCovered[colRows[k]] = 1;
    }
    heuristicCost = total;
    bestUpper = lastBestUpper = static_cast<float>(total);
}

// A column with reduced cost zero stays out, as it would not change L(u). Rows are only ever
// marked here, so the caller has to clear rowCovered first.
float LagState::CoverWithX() {
    float negativeSum = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        x[j] = reducedCost[j] < 0;
        if (!x[j]) continue;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) rowCovered[colRows[k]] = 1;
        negativeSum += reducedCost[j];
    }
    return negativeSum;
}

// With two rows at u = 1 and one column of cost 1 covering both, the reduced cost is -1 and L(u)
// is 2 - 1 = 1.
float LagState::LagValue(float negativeSum) const {
    float sumU = 0;
    for (std::int32_t i = 0; i < m; ++i) sumU += u[i];
    return negativeSum + sumU;
}

// Take one row with columns of cost 3 and 4. At v = 1 for both, the slack is -1 and P(v) is 3 + 4
// = 7; at v = 0 the slack is 1, uStar is 3 and P(v) is 3.
float LagState::DualValue() const {
    float slackPart = 0;
    for (std::int32_t i = 0; i < m; ++i)
        if (rowSlack[i] > 0)
            slackPart = F(slackPart + static_cast<double>(uStar[i]) * rowSlack[i]);
    float costPart = 0;
    for (std::int32_t j = 0; j < n; ++j) costPart = F(costPart + static_cast<double>(v[j]) * cost[j]);
    return slackPart + costPart;
}

void LagState::FirstStep() {
    std::fill(rowCovered.begin(), rowCovered.end(), 0);
    std::fill(uStar.begin(), uStar.end(), 0.0f);

    for (std::int32_t j = 0; j < n; ++j) reducedCost[j] = ReducedCost(j);
    const float negativeSum = CoverWithX();

    for (std::int32_t i = 0; i < m; ++i) {
        // In a feasible dual the u of a column's rows sum to at most its cost, so no single u can
        // exceed the cheapest column of its row. An empty row gets 0 and adds nothing to P(v).
        rowBound[i] = rowStart[i] < rowStart[i + 1] ? cost[rowCols[rowStart[i]]] : 0.0f;
        rowSlack[i] = RowSlack(i);
        uStar[i] = rowSlack[i] > 0 ? rowBound[i] : 0.0f;
    }

    std::int64_t norm = 0;
    for (std::int32_t i = 0; i < m; ++i) {
        std::int32_t inX = 0;
        for (std::int32_t k = rowStart[i]; k < rowStart[i + 1]; ++k) inX += x[rowCols[k]];
        // 1 for a row that x misses, 0 for one covered once, -1 for one covered twice.
        s[i] = 1 - inX;
        norm += static_cast<std::int64_t>(s[i]) * s[i];
    }
    sNorm = norm;
    float squares = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        float sum = 0;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k)
            sum += uStar[colRows[k]];
        g[j] = sum - cost[j];
        squares = F(squares + static_cast<double>(g[j]) * g[j]);
    }
    gNorm = squares;

    lagValue = LagValue(negativeSum);
    dualValue = DualValue();
    if (dualValue < bestUpper) bestUpper = dualValue;
    if (lagValue > bestLower) {
        bestLower = lagValue;
        RaiseLowerCeil();
    }

    const double goal = static_cast<double>(bestUpper) < static_cast<double>(heuristicCost)
                            ? static_cast<double>(bestUpper)
                            : static_cast<double>(heuristicCost);
    // A zero norm means x covers every row exactly once, so there is no direction to move in and
    // no division. With goal 10, L(u) 6, lambdaU 2 and norm 4 the step is 2: a missed row gains 2,
    // a row covered twice loses 2.
    tU = sNorm > 0 ? F((goal - lagValue) * lambdaU / static_cast<double>(sNorm)) : 0.0f;
    tV = gNorm > 0 ? F((static_cast<double>(dualValue) - bestLower) * lambdaV / gNorm) : 0.0f;

    for (std::int32_t i = 0; i < m; ++i) {
        // Set even when the clamp at zero leaves u as it was; that costs a needless recomputation
        // but never misses a change. The clamp keeps the multipliers non-negative, as inequality
        // constraints require.
        rowChanged[i] = s[i] != 0;
        u[i] = F(std::max(0.0, u[i] + static_cast<double>(s[i]) * tU));
    }
    for (std::int32_t j = 0; j < n; ++j) {
        colChanged[j] = g[j] != 0;
        v[j] = F(std::max(0.0, v[j] + static_cast<double>(g[j]) * tV));
    }

    // Only counts here; the counts carry over into UpdateStall, which halves the step factors.
    if (bestLower == lastBestLower) {
        ++lowerStall;
    } else {
        lowerStall = 0;
        lastBestLower = bestLower;
    }
    if (bestUpper == lastBestUpper) {
        ++upperStall;
    } else {
        upperStall = 0;
        lastBestUpper = bestUpper;
    }
}

// Brings the stored values up to date with the multipliers moved by the previous step. The old
// reducedCost and rowSlack must still be in place when the new ones are computed, since their
// signs decide the corrections to s and g.
void LagState::StepBounds() {
    std::fill(rowCovered.begin(), rowCovered.end(), 0);
    std::fill(colMarked.begin(), colMarked.end(), 0);
    std::fill(rowMarked.begin(), rowMarked.end(), 0);

    // Only columns on rows whose u moved can have a new reduced cost; a column
    // entering or leaving x changes s on its rows by one.
    for (std::int32_t i = 0; i < m; ++i) {
        if (!rowChanged[i]) continue;
        for (std::int32_t k = rowStart[i]; k < rowStart[i + 1]; ++k) {
            const std::int32_t a = rowCols[k];
            if (colMarked[a]) continue;
            // Computed afresh instead of adjusted by the change in u, so rounding errors do not
            // build up over the steps.
            const float r = ReducedCost(a);
            const bool wasIn = reducedCost[a] < 0;
            const bool isIn = r < 0;
            if (wasIn != isIn) {
                const std::int32_t delta = isIn ? -1 : 1;
                for (std::int32_t e = colStart[a]; e < colStart[a + 1]; ++e) s[colRows[e]] += delta;
            }
            reducedCost[a] = r;
            colMarked[a] = 1;
        }
    }

    // Has to wait until all reduced costs are current, as it derives x from their signs.
    const float negativeSum = CoverWithX();
    std::int64_t norm = 0;
    for (std::int32_t i = 0; i < m; ++i) norm += static_cast<std::int64_t>(s[i]) * s[i];
    sNorm = norm;

    lagValue = LagValue(negativeSum);
    if (lagValue > bestLower) {
        bestLower = lagValue;
        RaiseLowerCeil();
    }

    // Likewise only rows on columns whose v moved can have a new slack; a row
    // whose slack changes sign moves its w into or out of g of its columns.
    for (std::int32_t j = 0; j < n; ++j) {
        if (!colChanged[j]) continue;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) {
            const std::int32_t e = colRows[k];
            if (rowMarked[e]) continue;
            const float f = RowSlack(e);
            const bool wasPositive = rowSlack[e] > 0;
            const bool isPositive = f > 0;
            if (wasPositive != isPositive) {
                // If the slack of a row with w = 3 goes from -1 to 0.5, g rises by 3 on each of
                // its columns. Costs are integers, so these corrections are exact while the sums
                // stay within 2^24.
                const float delta = isPositive ? rowBound[e] : -rowBound[e];
                for (std::int32_t c = rowStart[e]; c < rowStart[e + 1]; ++c) g[rowCols[c]] += delta;
            }
            rowSlack[e] = f;
            rowMarked[e] = 1;
        }
    }

    for (std::int32_t i = 0; i < m; ++i) uStar[i] = rowSlack[i] > 0 ? rowBound[i] : 0.0f;
    float squares = 0;
    for (std::int32_t j = 0; j < n; ++j) squares = F(squares + static_cast<double>(g[j]) * g[j]);
    gNorm = squares;
    dualValue = DualValue();
    if (dualValue < bestUpper) bestUpper = dualValue;
}

// Halves a step factor after stallLimit steps without a better bound. With limit 3, lambda 2 and
// lambdaMin 0.5, counting from zero, the third stalled step gives 1 and the sixth 0.5, which also
// sets stopped. An improvement resets the count but not lambda, and stopped stays set for the rest
// of the run.
void LagState::UpdateStall(float best, float& lastBest, int& stall, float& lambda, bool& stopped) const {
    if (stopped) return;
    if (best == lastBest) {
        if (++stall >= stallLimit) {
            lambda /= 2.0f;
            stall = 0;
        }
        if (lambdaMin >= lambda) stopped = true;
    } else {
        stall = 0;
        lastBest = best;
    }
}

// Moves u and v by the bounds StepBounds has just found. Each step length is computed before
// UpdateStall, so a halved factor first counts in the next step.
void LagState::StepMultipliers() {
    const double goal = static_cast<double>(bestUpper) < static_cast<double>(heuristicCost)
                            ? static_cast<double>(bestUpper)
                            : static_cast<double>(heuristicCost);
    tU = sNorm > 0 ? F((goal - lagValue) * lambdaU / static_cast<double>(sNorm)) : 0.0f;
    for (std::int32_t i = 0; i < m; ++i) {
        rowChanged[i] = s[i] != 0;
        u[i] = F(std::max(0.0, u[i] + static_cast<double>(s[i]) * tU));
    }
    UpdateStall(bestLower, lastBestLower, lowerStall, lambdaU, lowerStopped);

    // P(v) is to fall towards bestLower. With P(v) 9, bestLower 7, lambdaV 2 and gNorm 8 the step
    // is 0.5, so a column with g = 2 raises its v by 1.
    tV = gNorm > 0 ? F((static_cast<double>(dualValue) - bestLower) * lambdaV / gNorm) : 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        colChanged[j] = g[j] != 0;
        v[j] = F(std::max(0.0, v[j] + static_cast<double>(g[j]) * tV));
    }
    UpdateStall(bestUpper, lastBestUpper, upperStall, lambdaV, upperStopped);
}

// The check has to stand between the two halves: once the multipliers have moved, the stored
// values belong to the old ones.
void LagState::Step() {
    StepBounds();
    assert(MatchesScratch());
    StepMultipliers();
}

void LagState::PrimalHeuristic() {
    // Works on copies, because the next StepBounds compares against the stored reducedCost.
    std::copy(x.begin(), x.end(), candidate.begin());
    std::copy(reducedCost.begin(), reducedCost.end(), workCost.begin());

    // Complete x row by row with the column of least working cost; a column's
    // working cost drops the u of rows already covered.
    const float none = F(1e15);
    for (std::int32_t i = 0; i < m; ++i) {
        if (rowCovered[i]) continue;
        std::int32_t best = -1;
        float bestCost = none;
        for (std::int32_t k = rowStart[i]; k < rowStart[i + 1]; ++k) {
            const std::int32_t a = rowCols[k];
            // On equal working cost the earlier column stays, which is the one with the lower
            // original cost.
            if (!candidate[a] && workCost[a] < bestCost) {
                best = a;
                bestCost = workCost[a];
            }
        }
        // Happens when a row has no columns; the row stays uncovered and is reported again by the
        // loop below.
        if (best < 0) {
            Alert("ALERT - candidate column not found");
            continue;
        }
        candidate[best] = 1;
        for (std::int32_t e = colStart[best]; e < colStart[best + 1]; ++e) {
            const std::int32_t row = colRows[e];
            // Passing over covered rows ensures that a row's u is added at most once.
            if (rowCovered[row]) continue;
            rowCovered[row] = 1;
            for (std::int32_t c = rowStart[row]; c < rowStart[row + 1]; ++c) {
                const std::int32_t col = rowCols[c];
                workCost[col] += u[row];
            }
        }
    }
    for (std::int32_t i = 0; i < m; ++i)
        if (!rowCovered[i]) Alert("ALERT - not covered row found");

    // Drop redundant columns, the most expensive first.
    std::fill(coverCount.begin(), coverCount.end(), 0);
    for (std::int32_t j = 0; j < n; ++j)
        if (candidate[j])
            for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) ++coverCount[colRows[k]];
    // Columns are listed cheapest first, so the walk runs backwards. A column stays if some row
    // has it as its only cover; the counts drop at once, so of two columns that replace each other
    // only the dearer goes.
    for (std::int32_t j = n - 1; j >= 0; --j) {
        if (!candidate[j]) continue;
        bool needed = false;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1] && !needed; ++k) needed = coverCount[colRows[k]] < 2;
        if (needed) continue;
        candidate[j] = 0;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) --coverCount[colRows[k]];
    }

    // Integer costs sum exactly; a float sum would agree wherever it is exact.
    std::int64_t total = 0;
    for (std::int32_t j = 0; j < n; ++j)
        if (candidate[j]) total += matrix->costs[colMap[j]];
    // A cover of equal cost does not replace the one kept. The new cost also serves as goal for
    // the next step.
    if (total < heuristicCost) {
        heuristicCost = total;
        std::copy(candidate.begin(), candidate.end(), bestCover.begin());
    }
}

// Compares exactly, without tolerance. Its only caller is an assert, so it costs nothing when
// NDEBUG is defined.
bool LagState::MatchesScratch() const {
    for (std::int32_t j = 0; j < n; ++j)
        if (reducedCost[j] != ReducedCost(j)) return false;
    std::vector<float> bound(static_cast<std::size_t>(m));  // uStar from fresh slacks
    for (std::int32_t i = 0; i < m; ++i) {
        const float slack = RowSlack(i);
        if (rowSlack[i] != slack) return false;
        bound[i] = slack > 0 ? rowBound[i] : 0.0f;
        std::int32_t inX = 0;
        for (std::int32_t k = rowStart[i]; k < rowStart[i + 1]; ++k) inX += reducedCost[rowCols[k]] < 0;
        if (s[i] != 1 - inX) return false;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        float sum = 0;
        for (std::int32_t k = colStart[j]; k < colStart[j + 1]; ++k) sum += bound[colRows[k]];
        if (g[j] != sum - cost[j]) return false;
    }
    return true;
}

// Runs until the bounds meet, the target is reached, both step factors have stopped or
// iterationLimit steps are done, the first step included.
void LagState::Run(const LagNode& node, int stallLimitArg, int iterationLimit, float stepFactor,
                   float lambdaMinArg, std::int64_t target) {
    Init(node, stallLimitArg, stepFactor, lambdaMinArg);
    FirstStep();
    PrimalHeuristic();
    stepsRun = 1;
    // Costs are integers, so a bound of 11.2 proves that no cover costs less than 12, and a cover
    // of cost 12 is optimal.
    if (bestLowerCeil == heuristicCost || (target > 0 && bestLowerCeil >= target)) return;

    while (stepsRun < iterationLimit) {
        Step();
        PrimalHeuristic();
        ++stepsRun;
        if ((lowerStopped && upperStopped) || bestLowerCeil == heuristicCost || bestLowerCeil >= target) break;
    }

    std::int32_t best = -1;
    float bestReduced = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        if (!bestCover[j]) continue;
        // Recomputed because u has moved since reducedCost was stored. The column of the best
        // cover with the least value is chosen, the earlier one on a tie.
        const float r = ReducedCost(j);
        if (best < 0 || r < bestReduced) {
            best = j;
            bestReduced = r;
        }
    }
    branchColumn = best < 0 ? -1 : colMap[best];
}

}  // namespace kaon
