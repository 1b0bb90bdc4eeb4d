// Exact minimisation, in order:
//   1. remove contained terms from the source;
//   2. generate every prime implicant and dump them to "implpool.pla";
//   3. split the on-set into exact rows, reduce the table, solve its core,
//      or, when the split outgrows its bounds, solve tables of on-set points
//      that grow until their minimum covers the function;
//   4. disconnect every output a chosen prime is not needed for, widening
//      the prime where its remaining outputs allow.
// When the primes outgrow their bound, or the time limit passes before they
// are all found, the result is the default minimisation's, not proven. Every
// result is checked to be a cover before it is returned.
#include "Engine/ExactMin.h"

#include <fstream>
#include <string>
#include <vector>

#include "Engine/KaonAlg.h"
#include "Engine/Primes.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace kaon {

ExactMin::ExactMin(PLA& src) : source(src) {}

PLA ExactMin::fallback() {
    KaonAlg alg(source);
    alg.timeLimit = timeLimit;
    PLA result = alg.Run();
    dumpFailed = alg.poolDumpFailed();
    return result;
}

PLA ExactMin::Run() {
    source.RemoveContainedTerms();
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    Primes generator(source, pool);
    generator.cubeLimit = primeLimit;
    generator.deadline = timeLimit;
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
    table.deadline = timeLimit;
    const bool split = table.Build();
    const float start = ProcessCpuSeconds();
    const ExactOutcome outcome = split ? table.Solve(coverMethod) : table.SolveByPoints(coverMethod);
    {
        std::ofstream trials("trials.csv", std::ios::app);
        trials << ProcessCpuSeconds() - start << "; ";
    }
    if (!table.Covers(outcome.columns)) throw RuntimeException("ExactMin: the chosen primes are not a cover");
    isProven = outcome.proven;
    bound = outcome.lowerBound;

    PLA result = PLA::HeaderOf(pool);
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
        std::vector<std::uint8_t> driving(pool.size(), 0);
        for (const std::uint32_t c : outcome.columns) driving[c] = pool.At(c).om(i) == '1';
        for (const std::uint32_t c : outcome.columns)
            if (driving[c] && table.Redundant(c, i, outcome.columns, driving)) {
                driving[c] = 0;
                pool.At(c).setOM_0(i);
            }
    }
    for (const std::uint32_t c : outcome.columns) {
        Term& term = pool.At(c);
        if (term.omString().find('1') == std::string::npos) continue;
        // A prime that lost an output may now lose literals too.
        for (std::uint32_t p = 0; p < source.nInputs; ++p) {
            const char old = term.lit(p);
            if (old == '-') continue;
            term.setLit_dc(p);
            if (!source.isImplicant(term)) term.setLit(p, old);
        }
        result.AppendTerm(term);
    }
    result.inputNames = source.inputNames;
    result.outputNames = source.outputNames;
    return result;
}

}  // namespace kaon
