#include "Kernel/VHDL.h"

#include "Kernel/Exceptions.h"

namespace kaon {

std::string BaseName(const std::string& path) { return path; }

void WriteVHDL(const std::string&, PLA&) { throw RuntimeException("WriteVHDL: VHDL output is not available in this build"); }

}  // namespace kaon
