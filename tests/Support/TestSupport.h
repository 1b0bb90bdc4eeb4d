// Shared test helpers: PLA fixtures from strings, temporary directories,
// running the command-line programs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/PLA.h"

namespace kaon::test {

// A PLA read from PLA text, e.g. makePLA(".i 2\n.o 1\n1- 1\n.e\n").
PLA makePLA(const std::string& text);

// A cube from its text, e.g. cube("1-0").
CubeStd cube(const std::string& text);

// The terms of a PLA as rows "im om", in order.
std::vector<std::string> rowsOf(const PLA& pla);

// A single-output cover of n inputs from its cubes' texts, and back.
SoPLA cover(std::uint32_t n, const std::vector<std::string>& cubes);
std::vector<std::string> rowsOf(const SoPLA& F);

// A type f pool of source's size holding the given "im om" rows.
PLA poolOf(const PLA& source, const std::vector<std::string>& rows);

// The message of the CException f throws, or "" when it throws none.
std::string errorOf(const std::function<void()>& f);

// A fresh empty directory, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    // Writes text to a file in the directory and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path dir;
};

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// s single-quoted for the shell.
std::string shellQuote(const std::string& s);

// Runs a shell command in directory cwd, with input as its standard input
// (empty: none).
CommandResult runShell(const std::string& command, const std::filesystem::path& cwd, const std::string& input = "");

// Runs a program of the build (e.g. "kaon") with arguments, in directory cwd,
// with input as its standard input (empty: none). Arguments are passed to the
// shell single-quoted.
CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::string& input = "");

std::string readFile(const std::filesystem::path& p);

// The lines of the corpus index (tests/data/corpus/INDEX.tsv) after its
// header, each split at its tabs.
std::vector<std::vector<std::string>> corpusIndexRows();

// The corpus files that the reader accepts, as paths below tests/data/corpus.
std::vector<std::string> acceptedCorpusFiles();

}  // namespace kaon::test
