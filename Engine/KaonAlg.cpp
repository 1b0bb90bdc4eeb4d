// The minimisation driver. One run, in order:
//   1. remove contained terms from the source;
//   2. generate the pool once per iteration: CD-Search, or, with a positive
//      CD/FC ratio, FC-Min, whose output is scatter-expanded and moved into
//      the pool;
//   3. pack the covering rows (freeing the source's on-set lists) when the
//      type lists the on-set, and dump the raw pool to "implpool.pla";
//   4. expand the pool (-IE), settle its '~' outputs, remove contained terms;
//   5. reduce the pool (-IR) when the function has several outputs;
//   6. cover: drop dominated terms, solve, re-cover every output.
// The pool is built from counts and type only, so the dump carries no
// names; the result takes the source's names at the end.
#include "Engine/KaonAlg.h"

#include <optional>

#include "Covering/Cover.h"
#include "Engine/CDSearch.h"
#include "Engine/FCMin.h"
#include "Engine/ImplicantExpansion.h"
#include "Engine/ImplicantReduction.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace kaon {

KaonAlg::KaonAlg(PLA& src)
    : source(src),
      pool(src.nInputs, src.nOutputs, ParsePLAType("f")),
      fcOutput(src.nInputs, src.nOutputs, ParsePLAType("f")) {}

PLA KaonAlg::Run() {
    // A negative count would read as some four billion runs.
    if (iterations < 0) throw RuntimeException("KaonAlg: Negative iteration count");

    std::optional<CDSearch> cdSearch;
    std::optional<FC_Min> fcMin;
    std::optional<ImplicantExpansion> scatter;
    if (cdfcRatio > 0) {
        fcMin.emplace(source, fcOutput, depthFactor);
        scatter.emplace(source, fcOutput, 4);
    } else {
        cdSearch.emplace(source, pool);
    }
    std::optional<ImplicantExpansion> expansion;
    if (expansionMethod != 0) expansion.emplace(source, pool, expansionMethod);
    std::optional<ImplicantReduction> reduction;
    if (reductionMethod != 0) reduction.emplace(source, pool, reductionMethod);
    Cover cover(source, pool, coverMethod);
    cover.setDeadline(timeLimit);

    source.RemoveContainedTerms();
    for (std::int32_t k = 0; k < iterations; ++k) {
        if (fcMin) {
            fcMin->Run();
            scatter->Run();
            pool.Splice(fcOutput);
        } else {
            cdSearch->Run();
        }
    }
    // Each phase's scratch (index masks, term sets) goes before the next
    // phase allocates, so that the heap's high mark is one phase's, not their sum.
    cdSearch.reset();
    fcMin.reset();
    scatter.reset();
    // The generators were the last readers of the source's on-set lists but
    // for the covering: packed now, they stay out of the expansion's peak.
    // Where the settling of '~' outputs asks for a list again, it is made
    // anew by a walk over the terms when the type lists the on-set; an
    // on-set that is a complement stays until the covering packs it.
    if (source.type.f) cover.PackRows();

    // The dump is a by-product: a directory that cannot take it does not stop the run.
    try {
        WritePLA("implpool.pla", pool);
    } catch (const IOException&) {
        dumpFailed = true;
    }

    if (expansion) expansion->Run();
    expansion.reset();
    cover.ResolveUndefOutputs();
    pool.RemoveContainedTerms();
    if (reduction && pool.nOutputs != 1) reduction->Run();
    reduction.reset();

    cover.RemoveDominatedTerms();
    PLA result = cover.Run();
    cover.Sparse_output(result);
    stoppedByLimit = cover.stopped();
    result.inputNames = source.inputNames;
    result.outputNames = source.outputNames;
    return result;
}

}  // namespace kaon
