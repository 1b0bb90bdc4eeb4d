// libFuzzer target for the whole minimiser: the input chooses a small
// function (up to 8 inputs, 3 outputs, 24 rows, any type but d) and an option
// set, or the exact mode; the function goes through the PLA reader and a whole
// minimisation, and the result is proven against the source by the
// independent checker.
//
// A consistent source must minimise, and its result must be a correct cover.
// An inconsistent one may end only with the minimiser's own KAON Exception.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "Apps/KaonVerify/Checker.h"
#include "Engine/ExactMin.h"
#include "Engine/KaonAlg.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& text) {
    std::cerr << what << "\n--- source:\n" << text;
    std::abort();
}

// Reads the fuzz input one byte at a time; past its end every byte is 0.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    unsigned next() { return at < size ? data[at++] : 0u; }
    bool done() const { return at >= size; }
};

// The minimiser writes "implpool.pla" and "trials.csv" into the current
// directory: the fuzzer runs in a directory of its own, removed at exit.
char workDir[] = "/tmp/kaon-fuzz.XXXXXX";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (mkdtemp(workDir) == nullptr || chdir(workDir) != 0) std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(workDir, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    static const char* const types[] = {"f", "fd", "fr", "fdr", "r", "dr"};
    const unsigned options = in.next();
    const unsigned more = in.next();
    const std::uint32_t nInputs = 1 + in.next() % 8;
    const std::uint32_t nOutputs = 1 + in.next() % 3;
    const char* type = types[in.next() % 6];

    std::int32_t expansion = static_cast<std::int32_t>(options % 5);
    std::int32_t reduction = static_cast<std::int32_t>(options / 5 % 4);
    static const std::int32_t methods[] = {0, 1, 3, 4};
    const std::int32_t cover = methods[options / 20 % 4];
    // The exhaustive walks grow with the factorial of a term's literals.
    if (nInputs > 5) {
        if (expansion == 3) expansion = 2;
        if (reduction == 3) reduction = 2;
    }

    std::string text = ".i " + std::to_string(nInputs) + "\n.o " + std::to_string(nOutputs) + "\n.type " + type + "\n";
    for (int row = 0; row < 24 && !in.done(); ++row) {
        for (std::uint32_t k = 0; k < nInputs; ++k) text += "01-"[in.next() % 3];
        text += ' ';
        for (std::uint32_t k = 0; k < nOutputs; ++k) text += "01-~"[in.next() % 4];
        text += '\n';
    }
    text += ".e\n";

    kaon::PLA source;
    try {
        kaon::ReadPLA(kaon::TextSource(text), "fuzz", source);
    } catch (const kaon::CException& e) {
        fail("generated source rejected: " + e.getMessage(), text);
    }
    const kaon::verify::Function truth = kaon::verify::FunctionOf(source);
    const bool consistent = source.isConsistent();

    // Option bytes from 240 up choose the exact mode; a small prime bound
    // there reaches its fallback as well.
    const bool exact = options / 80 == 3;
    kaon::PLA result;
    try {
        if (exact) {
            kaon::ExactMin minimiser(source);
            minimiser.coverMethod = cover;
            if (more & 1) minimiser.primeLimit = 16;
            std::srand(more >> 3);
            result = minimiser.Run();
        } else {
            kaon::KaonAlg alg(source);
            alg.expansionMethod = expansion;
            alg.reductionMethod = reduction;
            alg.coverMethod = cover;
            alg.cdfcRatio = (more & 1) ? 50 : 0;
            alg.depthFactor = (more & 2) ? 0 : 50;
            alg.iterations = 1 + static_cast<std::int32_t>(more >> 2 & 1);
            std::srand(more >> 3);
            result = alg.Run();
        }
    } catch (const kaon::KaonException& e) {
        if (consistent) fail("a consistent source failed: " + e.getMessage(), text);
        return 0;
    } catch (const kaon::CException& e) {
        // A method the build does not have yet is not a fault of the run.
        if (e.getMessage() == "Runtime Exception: Cover::Method not implemented yet") return 0;
        fail(e.getMessage(), text);
    }
    if (!consistent) fail("an inconsistent source gave a result", text);

    // Read back as kaon-verify reads a result: a type f cover.
    std::string written;
    kaon::TextOut out(written);
    kaon::WritePLA(out, result);
    kaon::PLA back;
    back.type.f = true;
    kaon::ReadPLA(kaon::TextSource(written), "result", back);
    const kaon::verify::Function got = kaon::verify::FunctionOf(back);
    const kaon::verify::Verdict verdict = kaon::verify::Check(truth, got);
    if (verdict.fault != kaon::verify::Fault::None)
        fail(verdict.text(truth, got) + " (options " + std::to_string(options) + ", " + std::to_string(more) + ")\n" +
                 written,
             text);
    return 0;
}
