// Exact conversions between doubles and decimal text, for the time limits
// the command lines give and the times the reports print. The C library's
// strtod and printf would bring their locale tables and their multi-precision
// code into every run.
#pragma once

#include <string>

namespace kaon {

// digits * 10^exponent rounded to the nearest double, ties to even; digits
// has no leading zeros and the value lies roughly within the doubles' range.
double NearestDouble(const std::string& digits, long exponent);

// The value as printf's "%g" writes it in the "C" locale: six significant
// digits, correctly rounded (ties to even), in fixed or exponent notation,
// without trailing zeros.
std::string FormatG(double value);

}  // namespace kaon
