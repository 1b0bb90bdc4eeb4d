// Exact minimisation, in order:
//   1. remove contained terms from the source;
//   2. generate every prime implicant and dump them to "implpool.pla";
//   3. split the on-set into exact rows, reduce the table, solve its core,
//      or, when the split outgrows its bounds, solve tables of on-set points
//      that grow until their minimum covers the function;
//   4. disconnect every output a chosen prime is not needed for, widening
//      the prime where its remaining outputs allow.
// When the primes outgrow their bound, or the time limit passes before the
// table is solved, the source's on-set cubes are improved heuristically
// (Refine) and dumped in place of the primes; the result is not proven, and
// its lower bound is the larger of what the point tables reached, if they
// ran, and a set of on-set points no two of which one term covers. Under a time
// limit the primes and the tables stop at nine tenths of it, which leaves the
// fallback time to work. Every result is checked to be a cover before it is
// returned.
#include "Engine/ExactMin.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/PointBound.h"
#include "Engine/Primes.h"
#include "Engine/Refine.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
#include "Kernel/TextOut.h"

namespace kaon {

ExactMin::ExactMin(PLA& src) : source(src) {}

PLA ExactMin::fallback() {
    const float start = ProcessCpuSeconds();
    const PLA onSet = MergedOnSet(source);
    // The dump is a by-product: a directory that cannot take it does not stop the run.
    try {
        WritePLA("implpool.pla", onSet);
    } catch (const IOException&) {
        dumpFailed = true;
    }
    Refine refine(source);
    refine.deadline = timeLimit;
    PLA result = refine.Run(onSet);
    bound = std::max(bound, PointBound(source));
    // A cover as small as the bound is a minimum, whatever found it.
    isProven = result.size() <= bound;
    AppendTextFile("trials.csv", [&](TextOut& out) { out << ProcessCpuSeconds() - start << "; "; });
    return result;
}

PLA ExactMin::Run() {
    source.RemoveContainedTerms();
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    // The fallback needs time of its own: the primes and the table stop at
    // nine tenths of the limit.
    const double early = timeLimit * 0.9;
    Primes generator(source, pool);
    generator.cubeLimit = primeLimit;
    generator.deadline = early;
    if (!generator.Run()) return fallback();
    primes = pool.size();
    // The dump is a by-product: a directory that cannot take it does not stop the run.
    try {
        WritePLA("implpool.pla", pool);
    } catch (const IOException&) {
        dumpFailed = true;
    }
    pool.BuildIndex();

    ExactTable table(source, pool);
    table.rowLimit = rowLimit;
    table.workLimit = splitLimit;
    table.deadline = early;
    const bool split = table.Build();
    if (!split && early > 0 && ProcessCpuSeconds() >= early) return fallback();
    if (split) table.deadline = timeLimit;
    const float start = ProcessCpuSeconds();
    const ExactOutcome outcome = split ? table.Solve(coverMethod) : table.SolveByPoints(coverMethod);
    if (!split && outcome.stopped && !outcome.proven) {
        bound = outcome.lowerBound;
        return fallback();
    }
    AppendTextFile("trials.csv", [&](TextOut& out) { out << ProcessCpuSeconds() - start << "; "; });
    if (!table.Covers(outcome.columns)) throw RuntimeException("ExactMin: the chosen primes are not a cover");
    isProven = outcome.proven;
    bound = outcome.lowerBound;

    PLA result = PLA::HeaderOf(pool);
    std::vector<std::uint8_t> lostOutput(pool.size(), 0);
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
        std::vector<std::uint8_t> driving(pool.size(), 0);
        for (const std::uint32_t c : outcome.columns) driving[c] = pool.At(c).om(i) == '1';
        for (const std::uint32_t c : outcome.columns)
            if (driving[c] && table.Redundant(c, i, outcome.columns, driving)) {
                driving[c] = 0;
                lostOutput[c] = 1;
                pool.At(c).setOM_0(i);
            }
    }
    for (const std::uint32_t c : outcome.columns) {
        Term& term = pool.At(c);
        if (term.omString().find('1') == std::string::npos) continue;
        // A prime that lost an output may now lose literals too; one that
        // kept its outputs is still prime, and skipping it spares the off-set
        // where no term needs it (its complement can be far too large).
        for (std::uint32_t p = 0; p < source.nInputs && lostOutput[c]; ++p) {
            const char old = term.lit(p);
            if (old == '-') continue;
            term.setLit_dc(p);
            if (!source.isImplicant(term)) term.setLit(p, old);
        }
        result.AppendTerm(term);
    }
    result.inputNames = source.inputNames;
    result.outputNames = source.outputNames;
    if (!isProven) {
        bound = std::max(bound, PointBound(source));
        isProven = result.size() <= bound;
    }
    return result;
}

}  // namespace kaon
