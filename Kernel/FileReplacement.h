// Writing a result file so that it appears whole or not at all.
//
// The text goes to a temporary file beside the destination, renamed over the
// destination once it is complete: an interrupted or failed run leaves an
// earlier file as it was. A destination that exists and is not a regular
// file (a device such as /dev/null, a pipe) is written in place, since a
// rename would replace the device node itself.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "Kernel/TextOut.h"

namespace kaon {

class FileReplacement {
public:
    // Opens the temporary file at once, so that a destination that cannot be
    // written is known before any work. Raises IOException "Cannot create a
    // file: " and the destination.
    explicit FileReplacement(const std::string& destination);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    TextOut& stream() { return *out; }
    // Puts the written text in the destination's place. Raises IOException
    // "Cannot create a file: " and the destination when the text did not
    // reach the file whole.
    void commit();

private:
    std::string destination;  // as the user named it, for messages
    std::string target;       // the file replaced: the destination, links followed
    std::string temporary;    // empty when writing in place
    std::FILE* file = nullptr;
    std::optional<TextOut> out;
    bool committed = false;
};

// SIGINT, SIGTERM and SIGHUP remove the temporary file of a pending
// replacement, then end the process as the signal would have.
void RemovePendingFilesOnSignals();

}  // namespace kaon
