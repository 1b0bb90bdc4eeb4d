// Writing the subset of the PLA format that the reader round-trips: header,
// optional names, one line per term, ".e".
#include "Kernel/PLAFile.h"

namespace kaon {

namespace {
void writeNames(TextOut& out, const char* keyword, const std::vector<std::string>& names) {
    if (names.empty()) return;
    out << keyword;
    for (const auto& n : names) out << ' ' << n;
    // A name may end in a backslash (an escaped identifier); at the end of the
    // line that would join the next line to this one when read back.
    if (names.back().ends_with('\\')) out << ' ';
    out << '\n';
}
}  // namespace

void WritePLA(TextOut& out, const PLA& pla) {
    out << ".i " << pla.nInputs << '\n'
        << ".o " << pla.nOutputs << '\n'
        << ".p " << pla.size() << '\n'
        << ".type " << pla.type.toString() << '\n';
    writeNames(out, ".ilb", pla.inputNames);
    writeNames(out, ".ob", pla.outputNames);
    for (const Term& t : pla.Terms()) out << t.im() << ' ' << t.omString() << '\n';
    out << ".e\n";
}

void WritePLA(const std::string& fileName, const PLA& pla) {
    WriteTextFile(fileName, [&](TextOut& out) { WritePLA(out, pla); });
}

}  // namespace kaon
