#include "Kernel/TextOut.h"

#include <charconv>
#include <memory>

#include "Kernel/Decimal.h"
#include "Kernel/Exceptions.h"

namespace kaon {

TextOut& TextOut::operator<<(std::string_view s) {
    // An empty view may hold no address at all, which fwrite must not see.
    if (s.empty()) return *this;
    if (text)
        text->append(s);
    else
        std::fwrite(s.data(), 1, s.size(), file);
    return *this;
}

TextOut& TextOut::operator<<(char c) {
    if (text)
        text->push_back(c);
    else
        std::fputc(c, file);
    return *this;
}

TextOut& TextOut::putSigned(long long value) {
    // A 64-bit value takes at most 20 characters, sign included, so the conversion cannot run out
    // of room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

TextOut& TextOut::putUnsigned(unsigned long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

TextOut& TextOut::operator<<(double value) { return *this << FormatG(value); }

bool TextOut::flush() {
    if (file) std::fflush(file);
    return !failed();
}

bool TextOut::failed() const { return file && std::ferror(file) != 0; }

namespace {

bool writeThrough(const std::string& path, const char* mode, const std::function<void(TextOut&)>& body) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), mode), std::fclose);
    if (!file) return false;
    TextOut out(file.get());
    body(out);
    const bool written = out.flush();
    // Closing can still fail, so its result counts. It stands left of && to run even after a
    // failed write, and release keeps the smart pointer from closing again.
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace

void WriteTextFile(const std::string& path, const std::function<void(TextOut&)>& body) {
    if (!writeThrough(path, "wb", body)) throw IOException("Cannot create a file: " + path);
}

bool AppendTextFile(const std::string& path, const std::function<void(TextOut&)>& body) {
    return writeThrough(path, "ab", body);
}

}  // namespace kaon
