// The VHDL writer: one entity with a std_logic port per signal and a
// dataflow architecture named PLA (one signal per term, one OR per output).
#pragma once

#include <string>

#include "Kernel/HDLNames.h"
#include "Kernel/PLA.h"
#include "Kernel/TextOut.h"

namespace kaon {

// Writes pla (which must list its on-set) as VHDL. Gives pla default names
// and builds its index first. Names that VHDL does not take as they are are
// written as extended identifiers (\a[3]\). A file that cannot be created or
// written completely raises IOException "Cannot create a file: " and the path.
void WriteVHDL(const std::string& path, PLA& pla);
// The same text to a stream, the entity named after unitPath as above.
void WriteVHDL(TextOut& out, PLA& pla, const std::string& unitPath);

}  // namespace kaon
