// The Berkeley PLA text format: reader and writer.
#pragma once

#include <iosfwd>
#include <string>

#include "Kernel/PLA.h"

namespace kaon {

// Reads a PLA file into pla (emptied first). Raises IOException with
// "Cannot open file: " and the file name, or "Bad or damaged PLA file: ",
// the file name, ": line N: " and the reason.
void ReadPLA(const std::string& fileName, PLA& pla);
// The same grammar from a stream; fileName only names the source in errors.
void ReadPLA(std::istream& in, const std::string& fileName, PLA& pla);

// Writes pla as a PLA file; raises IOException "Cannot create a file: ".
void WritePLA(const std::string& fileName, const PLA& pla);
void WritePLA(std::ostream& out, const PLA& pla);

}  // namespace kaon
