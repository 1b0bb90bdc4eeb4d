// The Berkeley PLA text format: reader and writer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "Kernel/PLA.h"
#include "Kernel/TextOut.h"

namespace kaon {

// Reads a PLA file into pla (emptied first). Raises IOException with
// "Cannot open file: " and the file name, or "Bad or damaged PLA file: ",
// the file name, ": line N: " and the reason.
void ReadPLA(const std::string& fileName, PLA& pla);
// The next bytes of a PLA text: copies at most room bytes to into and says
// how many, 0 at the end of the text, -1 when the device failed.
using PLASource = std::function<std::ptrdiff_t(char* into, std::size_t room)>;
// The same grammar from a source or an open C stream; fileName only names
// the source in errors.
void ReadPLA(const PLASource& source, const std::string& fileName, PLA& pla);
void ReadPLA(std::FILE* in, const std::string& fileName, PLA& pla);
// A source serving text held in memory; text must outlive it.
PLASource TextSource(std::string_view text);

// Writes pla as a PLA file; raises IOException "Cannot create a file: ".
void WritePLA(const std::string& fileName, const PLA& pla);
void WritePLA(TextOut& out, const PLA& pla);

}  // namespace kaon
