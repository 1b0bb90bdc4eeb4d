#include "Kernel/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// The one temporary file a signal may have to remove, kept as a plain
// character array because the handler may only make async-signal-safe calls.
char pendingPath[4096];
volatile std::sig_atomic_t pending = 0;

void setPending(const std::string& path) {
    if (path.size() >= sizeof pendingPath) return;  // mkstemp's names are shorter than any path limit
    pending = 0;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pending = 1;
}

extern "C" void removePendingAndReraise(int signal) {
    if (pending) unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

mode_t creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& destination_) : destination(destination_), target(destination_) {
    const auto cannot = [&] { return IOException("Cannot create a file: " + destination); };
    struct stat info {};
    if (lstat(destination.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replace what the link points to, not the link; a link to nothing
        // yet is replaced itself, a loop cannot be written.
        if (char* const real = realpath(destination.c_str(), nullptr)) {
            target = real;
            std::free(real);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            throw cannot();
        }
    }

    mode_t mode = creationMode();
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw cannot();
        if (!S_ISREG(info.st_mode)) {
            file = std::fopen(target.c_str(), "wb");
            if (!file) throw cannot();
            out.emplace(file);
            return;
        }
        if (access(target.c_str(), W_OK) != 0) throw cannot();
        mode = info.st_mode & 07777;
    }

    const std::size_t nameAt = target.rfind('/') + 1;  // 0 without a directory
    const std::string pattern = target.substr(0, nameAt) + "." + target.substr(nameAt) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw cannot();
    temporary = name.data();
    setPending(temporary);
    if (fchmod(fd, mode) == 0) file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        pending = 0;
        throw cannot();
    }
    out.emplace(file);
}

FileReplacement::~FileReplacement() {
    if (file) std::fclose(file);
    if (committed || temporary.empty()) return;
    unlink(temporary.c_str());
    pending = 0;
}

void FileReplacement::commit() {
    // A full disk or a lost device must not pass for a complete result file.
    const bool written = out->flush();
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!written || !closed) throw IOException("Cannot create a file: " + destination);
    if (!temporary.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        throw IOException("Cannot create a file: " + destination);
    committed = true;
    pending = 0;
}

void RemovePendingFilesOnSignals() {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, removePendingAndReraise);
}

}  // namespace kaon
