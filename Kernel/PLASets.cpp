#include "Kernel/Exceptions.h"
#include "Kernel/PLA.h"

namespace kaon {

void PLA::GenerateOnSet(std::uint32_t) { throw RuntimeException("PLA::GenerateOnSet: Cannot generate"); }
void PLA::GenerateOffSet(std::uint32_t) { throw RuntimeException("PLA::GenerateOffSet: Cannot generate"); }
void PLA::GenerateDCSet(std::uint32_t) { throw RuntimeException("PLA::GenerateDCSet: Cannot generate"); }

}  // namespace kaon
