// A ceiling on the memory of the whole process.
//
// Every structure of a run (the pool, expansion and reduction copies, the
// covering table, the complement) grows with the function, some of them
// exponentially for the exhaustive methods. Rather than bound each one
// separately, the process's address space is capped: an allocation past the
// cap fails as allocations fail, and the run ends with "Not enough memory"
// instead of taking the machine's memory from other work.
#pragma once

#include <cstdint>

namespace kaon {

// Half of the machine's physical memory, in MiB.
std::uint64_t DefaultMemoryLimitMiB();

// Caps the address space at mib MiB, unless a lower cap is already in force
// (ulimit -v). 0 sets no cap. Builds with AddressSanitizer reserve terabytes
// of address space for their shadow memory, so there no cap is set.
//
// Also tells the allocator to keep the memory a run frees for its later
// allocations instead of handing it back: a run is short, its phases free
// and allocate tables of similar sizes one after the other, and a page
// handed back costs a fault (a good part of the CPU time of a whole run on
// a virtual machine) when it is touched again.
void LimitMemory(std::uint64_t mib);

}  // namespace kaon
