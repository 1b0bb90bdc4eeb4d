/*
 * Turns short strings into the PLA, cube and cover objects that tests work on, and turns results
 * back into strings that can be compared with plain equality. The rest gives tests a scratch
 * directory and runs programs through the shell. A program run is quoted into one command line,
 * redirected to files in the working directory, and read back from them as a status and two
 * strings. The corpus helpers read a tab-separated index and pick file names from it.
 */
#include "Support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace kaon::test {

PLA makePLA(const std::string& text) {
    PLA pla;
    ReadPLA(TextSource(text), "fixture", pla);
    return pla;
}

CubeStd cube(const std::string& text) {
    CubeStd c;
    c.setCube(text);
    return c;
}

std::vector<std::string> rowsOf(const PLA& pla) {
    std::vector<std::string> rows;
    for (const Term& t : pla.Terms()) rows.push_back(t.im() + " " + t.omString());
    return rows;
}

SoPLA cover(std::uint32_t n, const std::vector<std::string>& cubes) {
    SoPLA F;
    F.nInputs = n;
    for (const std::string& c : cubes) F.AppendTerm(cube(c));
    return F;
}

std::vector<std::string> rowsOf(const SoPLA& F) {
    std::vector<std::string> rows;
    for (const CubeStd& c : F) rows.push_back(c.getCube());
    return rows;
}

// Each row is cut at source.nInputs, skipping one separator character: with 3 inputs, "1-0 01"
// gives the cube "1-0" and, from position 4, the outputs "01".
PLA poolOf(const PLA& source, const std::vector<std::string>& rows) {
    PLA pool(source.nInputs, source.nOutputs, ParsePLAType("f"));
    for (const std::string& row : rows) {
        Term t(source.nInputs, source.nOutputs);
        t.setCube(row.substr(0, source.nInputs));
        t.setOM(row.substr(source.nInputs + 1));
        pool.AppendTerm(t);
    }
    return pool;
}

// Exceptions of other types pass through to the caller.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CException& e) {
        return e.getMessage();
    }
    return "";
}

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        dir = base / std::string("kaon-test-").append(std::to_string(rd()));
        // create_directory returns false when the name is already taken, so another number is
        // drawn; other failures throw and end the loop.
        if (std::filesystem::create_directory(dir)) break;
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
    const auto p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

// A file that can't be opened reads as an empty string.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A quote inside closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// The three file names are fixed, so runs that overlap in time need different directories.
CommandResult runShell(const std::string& command, const std::filesystem::path& cwd, const std::string& input) {
    const auto outFile = cwd / ".stdout";
    const auto errFile = cwd / ".stderr";
    const auto inFile = cwd / ".stdin";
    std::ofstream(inFile, std::ios::binary) << input;
    // Built piece by piece: GCC 12 misreports chained string concatenation
    // under -O2 (-Wrestrict).
    std::string cmd = "cd ";
    cmd.append(shellQuote(cwd.string())).append(" && ").append(command);
    cmd.append(" <").append(shellQuote(inFile.string()));
    cmd.append(" >").append(shellQuote(outFile.string())).append(" 2>").append(shellQuote(errFile.string()));
    CommandResult r;
    const int raw = std::system(cmd.c_str());
    // -1 stands apart from the exit codes 0 to 255 and marks a shell that didn't exit normally.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    std::filesystem::remove(inFile);
    return r;
}

CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::string& input) {
    std::string cmd = shellQuote(std::string(KAON_BINARY_DIR).append("/").append(program));
    for (const auto& a : args) cmd.append(" ").append(shellQuote(a));
    return runShell(cmd, cwd, input);
}

std::vector<std::vector<std::string>> corpusIndexRows() {
    std::ifstream in(std::filesystem::path(KAON_TEST_DATA_DIR) / "corpus" / "INDEX.tsv");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        // An empty last field yields no entry, so rows may differ in length and callers check the
        // size before indexing.
        std::istringstream fields(line);
        std::vector<std::string>& f = rows.emplace_back();
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    }
    return rows;
}

std::vector<std::string> acceptedCorpusFiles() {
    std::vector<std::string> files;
    for (const auto& f : corpusIndexRows())
        if (f.size() >= 7 && f[6] == "yes") files.push_back(f[0]);
    return files;
}

}  // namespace kaon::test
