// Processor time of the whole process (user plus kernel), in seconds.
#pragma once

namespace kaon {

// Sum of the user and kernel time in 100 ns units, divided by 10,000,000.
float ProcessCpuSeconds();

}  // namespace kaon
