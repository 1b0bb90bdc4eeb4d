#include "Engine/KaonAlg.h"

#include "Kernel/Exceptions.h"

namespace kaon {

KaonAlg::KaonAlg(PLA& src) : source(src) {}

PLA KaonAlg::Run() { throw RuntimeException("KaonAlg::Run: minimisation is not available in this build"); }

}  // namespace kaon
