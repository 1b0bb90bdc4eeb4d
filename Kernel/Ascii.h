// Character classes of the "C" locale, the only one kaon runs in.
//
// The C library's isspace and tolower read the current locale's tables,
// which are 56 KB of data that a run would otherwise map for a handful of
// characters of its command line and its source's header.
#pragma once

namespace kaon {

constexpr bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr char toLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace kaon
