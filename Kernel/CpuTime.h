// Processor time of the whole process (user plus kernel), in seconds, and
// the time limits given in seconds on the command lines.
#pragma once

#include <optional>
#include <string>

namespace kaon {

// Sum of the user and kernel time in 100 ns units, divided by 10,000,000.
float ProcessCpuSeconds();

// A number of seconds above 0, written as decimal digits with an optional
// point and exponent ("30", "0.5", "2e3"); nothing for any other text, such
// as a sign, a space, "inf" or a number too large for a double.
std::optional<double> ParseSeconds(const std::string& text);

}  // namespace kaon
