// libFuzzer target for the PLA reader: any input either reads or fails with
// the bad-file error naming a line and a reason, and whatever reads with a
// size survives a write/read round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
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

// "I/O Exception: Bad or damaged PLA file: fuzz: line N: reason", N a
// number and the reason plain printable text.
bool namesLineAndReason(const std::string& m) {
    const std::string prefix = "I/O Exception: Bad or damaged PLA file: fuzz: line ";
    if (m.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t i = prefix.size();
    const std::size_t digits = i;
    while (i < m.size() && m[i] >= '0' && m[i] <= '9') ++i;
    if (i == digits || m.compare(i, 2, ": ") != 0 || i + 2 == m.size()) return false;
    for (i += 2; i < m.size(); ++i)
        if (m[i] < ' ' || m[i] > '~') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    kaon::PLA pla;
    try {
        kaon::ReadPLA(kaon::TextSource(input), "fuzz", pla);
    } catch (const kaon::IOException& e) {
        if (!namesLineAndReason(e.getMessage())) fail(e.getMessage());
        return 0;
    }
    // Without a ".i" line the reader leaves 0 inputs, which the writer's ".i 0" cannot express.
    if (pla.nInputs == 0) return 0;
    std::string text;
    kaon::TextOut out(text);
    kaon::WritePLA(out, pla);
    kaon::PLA back;
    try {
        kaon::ReadPLA(kaon::TextSource(text), "written", back);
    } catch (const kaon::IOException& e) {
        fail("written file rejected: " + e.getMessage() + "\n" + text);
    }
    expectSame(pla, back);
    return 0;
}
