// The Verilog writer: one Verilog-2005 module with a port per signal, a wire
// per term (the AND of its literals) and an assign per output (the OR of its
// terms).
#pragma once

#include <string>

#include "Kernel/HDLNames.h"
#include "Kernel/PLA.h"
#include "Kernel/TextOut.h"

namespace kaon {

// Writes pla (which must list its on-set) as Verilog. Gives pla default names
// and builds its index first. Names that Verilog or SystemVerilog does not take as they are are
// written as escaped identifiers (\a[3] ). A file that cannot be created or
// written completely raises IOException "Cannot create a file: " and the path.
void WriteVerilog(const std::string& path, PLA& pla);
// The same text to a stream, the module named after unitPath as above.
void WriteVerilog(TextOut& out, PLA& pla, const std::string& unitPath);

}  // namespace kaon
