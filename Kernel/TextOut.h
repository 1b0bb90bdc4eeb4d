// Text output for the program's files and reports.
//
// Kaon writes plain ASCII: names, numbers and fixed words. Going through C
// streams (or into a string) rather than iostreams keeps the locale and
// facet machinery out of the program, which is most of a small run's start-up
// work and resident memory.
#pragma once

#include <concepts>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kaon {

class TextOut {
public:
    // Writes to file, which stays open and owned by the caller.
    explicit TextOut(std::FILE* to) noexcept : file(to) {}
    // Appends to text.
    explicit TextOut(std::string& into) noexcept : text(&into) {}
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    TextOut& operator<<(std::string_view s);
    TextOut& operator<<(const char* s) { return *this << std::string_view(s); }
    TextOut& operator<<(const std::string& s) { return *this << std::string_view(s); }
    TextOut& operator<<(char c);
    template <std::integral T>
        requires(!std::same_as<T, char> && !std::same_as<T, bool>)
    TextOut& operator<<(T value) {
        if constexpr (std::signed_integral<T>)
            return putSigned(static_cast<long long>(value));
        else
            return putUnsigned(static_cast<unsigned long long>(value));
    }
    // Six significant digits, as "%g" prints them.
    TextOut& operator<<(double value);

    // Hands the text to the system's buffer; false once a write has failed.
    bool flush();
    bool failed() const;

private:
    TextOut& putSigned(long long value);
    TextOut& putUnsigned(unsigned long long value);

    std::FILE* file = nullptr;
    std::string* text = nullptr;
};

// Creates (or truncates) the file at path and writes it through body. Raises
// IOException "Cannot create a file: " and the path when the file cannot be
// opened or the text did not reach it whole (full disk, I/O error).
void WriteTextFile(const std::string& path, const std::function<void(TextOut&)>& body);
// Appends to the file at path (created if missing) through body; false when
// the file cannot be opened or the text did not reach it whole.
bool AppendTextFile(const std::string& path, const std::function<void(TextOut&)>& body);

}  // namespace kaon
