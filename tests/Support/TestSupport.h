// Shared test helpers: PLA fixtures from strings, temporary directories,
// running the command-line programs.
#pragma once

#include <filesystem>
#include <string>

#include "Kernel/PLA.h"

namespace kaon::test {

// A PLA read from PLA text, e.g. makePLA(".i 2\n.o 1\n1- 1\n.e\n").
PLA makePLA(const std::string& text);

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

// Runs a program of the build (e.g. "kaon") with arguments, in directory cwd.
// Arguments are passed to the shell single-quoted.
CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd);

std::string readFile(const std::filesystem::path& p);

}  // namespace kaon::test
