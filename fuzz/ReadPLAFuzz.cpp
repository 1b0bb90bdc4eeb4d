// libFuzzer target for the PLA reader: any input either reads or fails with
// the bad-file error, and whatever reads with a size survives a write/read
// round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::cerr << what << '\n';
    std::abort();
}

void expectSame(const kaon::PLA& a, const kaon::PLA& b) {
    if (a.nInputs != b.nInputs || a.nOutputs != b.nOutputs || !(a.type == b.type) || a.size() != b.size() ||
        a.inputNames != b.inputNames || a.outputNames != b.outputNames)
        fail("round trip changed the header");
    auto t = b.Terms().begin();
    for (const kaon::Term& s : a.Terms()) {
        if (s.im() != t->im() || s.omString() != t->omString() || s.im().size() != a.nInputs ||
            s.omString().size() != a.nOutputs)
            fail("round trip changed a term");
        ++t;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kaon::PLA pla;
    try {
        kaon::ReadPLA(in, "fuzz", pla);
    } catch (const kaon::IOException& e) {
        if (e.getMessage() != "I/O Exception: Bad or damaged PLA file: fuzz") fail(e.getMessage());
        return 0;
    }
    // Without a ".i" line the reader leaves 0 inputs, which the writer's ".i 0" cannot express.
    if (pla.nInputs == 0) return 0;
    std::stringstream text;
    kaon::WritePLA(text, pla);
    kaon::PLA back;
    try {
        kaon::ReadPLA(text, "written", back);
    } catch (const kaon::IOException& e) {
        fail("written file rejected: " + e.getMessage() + "\n" + text.str());
    }
    expectSame(pla, back);
    return 0;
}
