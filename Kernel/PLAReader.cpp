// Reading the Berkeley PLA text format.
//
// One pass over the input through a fixed-size chunk buffer: physical lines
// are joined into logical lines (CR dropped, trailing backslash continues) in
// one line buffer that never grows beyond the format's line limit, so a
// damaged file with a gigantic line costs no more memory than a good one.
// Declared counts are only compared, never used to size anything: memory
// grows with what the file really holds.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace kaon {

namespace {

// Longest logical line of the format, continuation lines joined.
constexpr std::size_t maxLineLength = 299'999;
// Neither size can exceed what one logical line is able to hold, so larger
// declarations can never be met by a term and are rejected outright. This
// also bounds the name lists, which a file may spread over many lines.
constexpr std::uint32_t maxSize = maxLineLength;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '|'; }

// Splits a logical line into tokens, left to right.
class Tokens {
public:
    explicit Tokens(std::string_view line) : rest(line) {}
    // The next token, empty when the line holds no more.
    std::string_view next() {
        std::size_t b = 0;
        while (b < rest.size() && isSeparator(rest[b])) ++b;
        std::size_t e = b;
        while (e < rest.size() && !isSeparator(rest[e])) ++e;
        const std::string_view token = rest.substr(b, e - b);
        rest.remove_prefix(e);
        return token;
    }

private:
    std::string_view rest;
};

// The value of a decimal count as atoi reads it (optional white space and
// sign, then the leading digits; no digits give 0), or -1 when the value
// lies outside 0..limit. Unlike atoi it never overflows.
std::int64_t parseCount(std::string_view text, std::int64_t limit) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) return -1;
    }
    return negative && value != 0 ? -1 : value;
}

// Logical lines of a stream, read in chunks.
class LineReader {
public:
    explicit LineReader(std::istream& s) : in(s), chunk(new char[chunkSize]) {}

    // Reads the next logical line into text(); false at the end of the input.
    // A line over the limit sets tooLong() instead, and the rest of it is
    // never read.
    bool next() {
        line.clear();
        endsWithBreak = false;
        bool any = false;
        for (;;) {
            const std::size_t start = line.size();
            const PhysicalEnd end = readPhysical(any);
            if (end == PhysicalEnd::TooLong) return overLimit = true;
            if (end == PhysicalEnd::None) return any;
            any = true;
            if (line.size() > start && line.back() == '\r') line.pop_back();
            const bool continues = !line.empty() && line.back() == '\\';
            if (continues) line.pop_back();
            if (line.size() > maxLineLength) return overLimit = true;
            if (!continues) {
                endsWithBreak = end == PhysicalEnd::Break;
                return true;
            }
            if (end == PhysicalEnd::EndOfInput) return true;
        }
    }

    const std::string& text() const noexcept { return line; }
    // The line was ended by a line break rather than by the end of the input.
    bool endedByBreak() const noexcept { return endsWithBreak; }
    bool tooLong() const noexcept { return overLimit; }
    // The stream failed with an error rather than reaching its end.
    bool failed() const noexcept { return in.bad(); }

private:
    enum class PhysicalEnd { None, Break, EndOfInput, TooLong };

    // Appends one physical line (without its line feed) to line.
    PhysicalEnd readPhysical(bool started) {
        bool read = started;
        for (;;) {
            if (pos == filled && !refill()) return read ? PhysicalEnd::EndOfInput : PhysicalEnd::None;
            read = true;
            const char* begin = chunk.get() + pos;
            const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', filled - pos));
            const std::size_t count = feed ? static_cast<std::size_t>(feed - begin) : filled - pos;
            // Room for a CR and a backslash beyond the limit, both dropped later.
            if (line.size() + count > maxLineLength + 2) return PhysicalEnd::TooLong;
            line.append(begin, count);
            pos += count;
            if (feed) {
                ++pos;
                return PhysicalEnd::Break;
            }
        }
    }

    bool refill() {
        if (!in.good()) return false;
        in.read(chunk.get(), chunkSize);
        filled = static_cast<std::size_t>(in.gcount());
        pos = 0;
        return filled > 0;
    }

    static constexpr std::streamsize chunkSize = 1 << 16;
    std::istream& in;
    std::unique_ptr<char[]> chunk;
    std::size_t pos = 0;
    std::size_t filled = 0;
    std::string line;
    bool endsWithBreak = false;
    bool overLimit = false;
};

class Reader {
public:
    Reader(std::istream& in, const std::string& fileName, PLA& target)
        : lines(in), name(fileName), pla(target) {}

    void Run() {
        pla.Clear();
        while (nextLine()) {
            const std::string& line = lines.text();
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '.') {
                if (!keyword(line)) break;
            } else {
                termLine(line);
            }
        }
        if (declaredTerms != 0 && static_cast<std::uint64_t>(declaredTerms) != pla.size()) bad();
        if (!pla.inputNames.empty() && pla.inputNames.size() != pla.nInputs) bad();
        if (!pla.outputNames.empty() && pla.outputNames.size() != pla.nOutputs) bad();
    }

private:
    [[noreturn]] void bad() const { throw IOException("Bad or damaged PLA file: " + name); }

    bool nextLine() {
        const bool got = lines.next();
        if (lines.tooLong() || lines.failed()) bad();
        return got;
    }

    // Handles a keyword line; false for the end marker.
    bool keyword(const std::string& line) {
        Tokens tokens(line);
        const std::string_view key = tokens.next();
        if (key == ".i") {
            const std::int64_t n = parseCount(tokens.next(), maxSize);
            // A size change after terms would leave terms of two sizes.
            if (n <= 0 || (pla.size() != 0 && n != pla.nInputs)) bad();
            pla.nInputs = static_cast<std::uint32_t>(n);
        } else if (key == ".o") {
            const std::int64_t n = parseCount(tokens.next(), maxSize);
            if (pla.nInputs == 0 || n < 0 || (pla.size() != 0 && n != pla.nOutputs)) bad();
            pla.nOutputs = static_cast<std::uint32_t>(n);
        } else if (key == ".p") {
            const std::int64_t n = parseCount(tokens.next(), UINT32_MAX);
            if (pla.nInputs == 0 || n < 0) bad();
            declaredTerms = n;
        } else if (key == ".ilb") {
            appendNames(tokens, pla.inputNames);
        } else if (key == ".ob") {
            appendNames(tokens, pla.outputNames);
        } else if (key == ".type") {
            for (const char c : tokens.next()) {
                if (c == 'f')
                    pla.type.f = true;
                else if (c == 'd')
                    pla.type.d = true;
                else if (c == 'r')
                    pla.type.r = true;
                else
                    bad();
            }
        } else if (key == ".e" || key == ".end") {
            return false;
        } else {
            bad();
        }
        return true;
    }

    void appendNames(Tokens& tokens, std::vector<std::string>& names) {
        for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
            // More names than any size allows can never match: stop before they pile up.
            if (names.size() == maxSize) bad();
            names.emplace_back(t);
        }
    }

    void termLine(const std::string& line) {
        Tokens tokens(line);
        const std::string_view inputs = tokens.next();
        if (inputs.empty()) return;
        if (inputs.size() != pla.nInputs || pla.nOutputs == 0) bad();
        if (!pla.type.f && !pla.type.d && !pla.type.r) pla.type.f = pla.type.d = true;

        // Copied: seeking the output part below reuses the line buffer.
        im.assign(inputs);
        for (char& c : im) {
            if (c == '2')
                c = '-';
            else if (c != '0' && c != '1' && c != '-')
                bad();
        }
        std::string_view outputs = tokens.next();
        if (outputs.empty()) outputs = outputPartBelow();
        if (outputs.size() != pla.nOutputs) bad();

        om.assign(outputs);
        for (char& c : om) c = storedOutput(c);
        try {
            scratch.setCube(im);
            scratch.setOM(om);
            pla.AppendTerm(scratch);
        } catch (const RuntimeException&) {
            bad();
        }
    }

    // The first token of the following lines; empty when the input ends first.
    std::string_view outputPartBelow() {
        while (nextLine()) {
            // A last line without a line break is not taken as an output part.
            if (!lines.endedByBreak()) break;
            const std::string_view token = Tokens(lines.text()).next();
            if (!token.empty()) return token;
        }
        return {};
    }

    // The OM value kept for a file character under the container's type.
    char storedOutput(char c) const {
        switch (c) {
            case '1':
            case '4':
                return pla.type.f ? '1' : '~';
            case '0':
                return pla.type.r ? '0' : '~';
            case '-':
            case '2':
                return pla.type.d ? '-' : '~';
            case '~':
            case '3':
                return '~';
            default:
                bad();
        }
    }

    LineReader lines;
    const std::string& name;
    PLA& pla;
    std::int64_t declaredTerms = 0;
    Term scratch;
    std::string im;  // rows of the current term, reused
    std::string om;
};

}  // namespace

void ReadPLA(std::istream& in, const std::string& fileName, PLA& pla) { Reader(in, fileName, pla).Run(); }

void ReadPLA(const std::string& fileName, PLA& pla) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(fileName, ec)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) throw IOException("Cannot open file: " + fileName);
    ReadPLA(in, fileName, pla);
}

}  // namespace kaon
