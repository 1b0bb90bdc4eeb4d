// Reading the Berkeley PLA text format.
//
// One pass over the input through a fixed-size chunk buffer: physical lines
// are joined into logical lines (CR dropped, trailing backslash continues) in
// one line buffer that never grows beyond the format's line limit, so a
// damaged file with a gigantic line costs no more memory than a good one.
// Declared counts are only compared, never used to size anything: memory
// grows with what the file really holds.
//
// A row is read by counting its characters, not its fields: the classic
// benchmark files split rows into several fields, carry them over several
// lines and glue a '#' comment to them, and each of these reads the same as
// long as the characters add up to exactly .i + .o before a keyword, with
// the last field ending there. A short row followed by a full one therefore
// always runs past that count and is refused. The plain row of two fields
// keeps the old leniency of ignoring what follows it on its line; any other
// row must use up its last line, so that a damaged row cannot hide the start
// of the next one.
//
// Every refusal names the line and the reason, after the fixed text
// "Bad or damaged PLA file: " and the file name.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Ascii.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

namespace kaon {

namespace {

// Longest logical line of the format, continuation lines joined.
constexpr std::size_t maxLineLength = 299'999;
// Neither size may exceed what one logical line is able to hold. This bounds
// the row buffers, and also the name lists, which a file may spread over many
// lines.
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

// A decimal count as atoi reads it (optional white space and sign, then the
// leading digits; no digits give 0). Unlike atoi it never overflows: a value
// above limit sets tooLarge, one below -limit reads as -1.
struct Count {
    std::int64_t value = 0;
    bool tooLarge = false;
};

Count parseCount(std::string_view text, std::int64_t limit) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Count n;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n.value = n.value * 10 + (text[i] - '0');
        if (n.value > limit) return negative ? Count{-1, false} : Count{0, true};
    }
    if (negative) n.value = -n.value;
    return n;
}

// Logical lines of a source, read in chunks.
class LineReader {
public:
    explicit LineReader(const PLASource& s) : source(s), chunk(new char[chunkSize]) {}

    // Reads the next logical line into text(); false at the end of the input.
    // A line over the limit sets tooLong() instead, and the rest of it is
    // never read.
    bool next() {
        line.clear();
        first = physicalLines + 1;
        bool any = false;
        for (;;) {
            const std::size_t start = line.size();
            const PhysicalEnd end = readPhysical();
            if (end == PhysicalEnd::TooLong) return overLimit = true;
            if (end == PhysicalEnd::None) return any;
            any = true;
            if (line.size() > start && line.back() == '\r') line.pop_back();
            const bool continues = !line.empty() && line.back() == '\\';
            if (continues) line.pop_back();
            if (line.size() > maxLineLength) return overLimit = true;
            if (!continues || end == PhysicalEnd::EndOfInput) return true;
        }
    }

    const std::string& text() const noexcept { return line; }
    // Number of the physical line where the current logical line begins, from 1.
    std::uint64_t firstLine() const noexcept { return first; }
    // Number of the last physical line read.
    std::uint64_t lastLine() const noexcept { return physicalLines; }
    bool tooLong() const noexcept { return overLimit; }
    // The source failed with an error rather than reaching its end.
    bool failed() const noexcept { return error; }

private:
    enum class PhysicalEnd { None, Break, EndOfInput, TooLong };

    // Appends one physical line (without its line feed) to line.
    PhysicalEnd readPhysical() {
        bool read = false;
        for (;;) {
            if (pos == filled && !refill()) return read ? PhysicalEnd::EndOfInput : PhysicalEnd::None;
            if (!read) {
                read = true;
                ++physicalLines;
            }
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
        pos = filled = 0;
        if (ended) return false;
        const std::ptrdiff_t n = source(chunk.get(), chunkSize);
        if (n <= 0) {
            ended = true;
            error = n < 0;
            return false;
        }
        filled = static_cast<std::size_t>(n);
        return true;
    }

    static constexpr std::size_t chunkSize = 1 << 16;
    const PLASource& source;
    std::unique_ptr<char[]> chunk;
    std::size_t pos = 0;
    std::size_t filled = 0;
    std::string line;
    std::uint64_t physicalLines = 0;  // physical lines begun so far
    std::uint64_t first = 0;
    bool overLimit = false;
    bool ended = false;
    bool error = false;
};

// "1 character", "5 characters".
std::string amount(std::uint64_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// File text shown in a message: printable ASCII only, and not too much of it.
std::string shown(std::string_view text) {
    constexpr std::size_t most = 40;
    std::string s;
    for (const char c : text.substr(0, most)) s += c >= ' ' && c <= '~' ? c : '?';
    if (text.size() > most) s += "...";
    return s;
}

// One character of a row, quoted, or its code when it does not print.
std::string shownChar(char c) {
    if (c > ' ' && c <= '~') return std::string("'") + c + "'";
    static constexpr char hex[] = "0123456789abcdef";
    const auto u = static_cast<unsigned char>(c);
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

bool isRowCharacter(char c) { return c == '0' || c == '1' || c == '-' || c == '2' || c == '3' || c == '4' || c == '~'; }

class Reader {
public:
    Reader(const PLASource& source, const std::string& fileName, PLA& target)
        : lines(source), name(fileName), pla(target) {}

    void Run() {
        pla.Clear();
        bool begun = false;  // a keyword or a row has been read
        while (nextLine()) {
            const std::string& line = lines.text();
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '.') {
                begun = true;
                if (!keyword(line)) break;
                continue;
            }
            Tokens fields = fieldsOf(line);
            const std::string_view first = fields.next();
            if (first.empty()) continue;
            if (!begun && isNameLine(line)) {
                begun = true;
                continue;
            }
            begun = true;
            row(fields, first);
        }
        if (declaredTerms != 0 && static_cast<std::uint64_t>(declaredTerms) != pla.size()) {
            const std::size_t read = pla.size();
            bad(lines.lastLine(), ".p gives " + amount(static_cast<std::uint64_t>(declaredTerms), "term") + " but " +
                                      std::to_string(read) + (read == 1 ? " was" : " were") + " read");
        }
        // A name list of the wrong length cannot say which name belongs to which
        // input or output; the function itself is read without them.
        if (pla.inputNames.size() != pla.nInputs) pla.inputNames.clear();
        if (pla.outputNames.size() != pla.nOutputs) pla.outputNames.clear();
    }

private:
    // The row's progress, for its error message.
    struct RowShape {
        std::uint64_t start = 0;  // line where the row begins
        std::uint64_t last = 0;   // last line that gave it fields
        std::size_t fields = 0;
        std::size_t first = 0;       // length of its first field
        std::size_t second = 0;      // length of its second field
        std::size_t lineFields = 0;  // fields on its first line
        std::size_t chars = 0;       // characters on its lines
    };

    [[noreturn]] void bad(std::uint64_t line, const std::string& reason) const {
        throw IOException("Bad or damaged PLA file: " + name + ": line " + std::to_string(line) + ": " + reason);
    }

    bool nextLine() {
        const bool got = lines.next();
        if (lines.tooLong()) bad(lines.firstLine(), "a line longer than 299,999 characters");
        if (!got && lines.failed()) bad(lines.lastLine(), "the file cannot be read past this line");
        return got;
    }

    // The tokens of a row line, up to a '#' that starts a comment.
    static Tokens fieldsOf(std::string_view line) { return Tokens(line.substr(0, line.find('#'))); }

    // A bare name line may stand before the header, as in some classic
    // benchmark files. Only one token, and one that holds a character no row
    // can hold: a lone row before ".i" is still refused.
    static bool isNameLine(std::string_view line) {
        Tokens tokens(line);
        const std::string_view token = tokens.next();
        if (!tokens.next().empty()) return false;
        for (const char c : token)
            if (!isRowCharacter(c)) return true;
        return false;
    }

    // Handles a keyword line; false for the end marker.
    bool keyword(const std::string& line) {
        const std::uint64_t at = lines.firstLine();
        Tokens tokens(line);
        const std::string_view key = tokens.next();
        if (key == ".i") {
            const Count n = parseCount(tokens.next(), maxSize);
            if (n.tooLarge) bad(at, ".i gives more than 299,999 inputs");
            if (n.value <= 0) bad(at, ".i needs a positive number");
            // A size change after terms would leave terms of two sizes.
            if (pla.size() != 0 && n.value != pla.nInputs)
                bad(at, ".i changes the number of inputs after rows were read");
            pla.nInputs = static_cast<std::uint32_t>(n.value);
        } else if (key == ".o") {
            const Count n = parseCount(tokens.next(), maxSize);
            if (pla.nInputs == 0) bad(at, ".o comes before .i");
            if (n.tooLarge) bad(at, ".o gives more than 299,999 outputs");
            if (n.value < 0) bad(at, ".o needs a number of 0 or more");
            if (pla.size() != 0 && n.value != pla.nOutputs)
                bad(at, ".o changes the number of outputs after rows were read");
            pla.nOutputs = static_cast<std::uint32_t>(n.value);
            outputsDeclared = true;
        } else if (key == ".p") {
            const Count n = parseCount(tokens.next(), UINT32_MAX);
            if (pla.nInputs == 0) bad(at, ".p comes before .i");
            if (n.tooLarge) bad(at, ".p gives more than 4,294,967,295 terms");
            if (n.value < 0) bad(at, ".p needs a number of 0 or more");
            declaredTerms = n.value;
        } else if (key == ".ilb") {
            appendNames(tokens, pla.inputNames, at, ".ilb");
        } else if (key == ".ob") {
            appendNames(tokens, pla.outputNames, at, ".ob");
        } else if (key == ".type") {
            for (const char c : tokens.next()) {
                if (c == 'f')
                    pla.type.f = true;
                else if (c == 'd')
                    pla.type.d = true;
                else if (c == 'r')
                    pla.type.r = true;
                else
                    bad(at, ".type letter " + shownChar(c) + " is not f, d or r");
            }
        } else if (key == ".e" || key == ".end") {
            return false;
        } else {
            bad(at, "unknown keyword " + shown(key));
        }
        return true;
    }

    void appendNames(Tokens& tokens, std::vector<std::string>& names, std::uint64_t at, const char* key) {
        for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next()) {
            // More names than any size allows can never match: stop before they pile up.
            if (names.size() == maxSize) bad(at, std::string(key) + " lists more than 299,999 names");
            names.emplace_back(t);
        }
    }

    // Reads the row that begins on the current line with the field first,
    // followed by fields. Its characters are counted across fields and lines
    // until they reach .i + .o; a keyword line or the end of the file before
    // that leaves it short.
    void row(Tokens& fields, std::string_view first) {
        RowShape shape;
        shape.start = lines.firstLine();
        if (pla.nInputs == 0) bad(shape.start, "a row before .i");
        if (pla.nOutputs == 0) bad(shape.start, outputsDeclared ? "a row where .o gives 0 outputs" : "a row before .o");
        if (!pla.type.f && !pla.type.d && !pla.type.r) pla.type.f = pla.type.d = true;
        outputValuesForType();

        im.clear();
        om.clear();
        while (!rowLine(shape, fields, first)) {
            do {
                if (!nextLine()) rowError(shape);
                const std::string& text = lines.text();
                if (!text.empty() && text[0] == '.') rowError(shape);
                fields = fieldsOf(text);
                first = fields.next();
            } while (first.empty());
        }
        scratch.setCube(im);
        scratch.setOM(om);
        pla.AppendTerm(scratch);
    }

    // Adds the current line's field f and the fields after it to the row;
    // true once the row is complete.
    bool rowLine(RowShape& shape, Tokens& fields, std::string_view f) {
        const std::uint64_t at = lines.firstLine();
        const std::size_t width = std::size_t{pla.nInputs} + pla.nOutputs;
        bool firstOnLine = true;
        for (; !f.empty(); f = fields.next(), firstOnLine = false) {
            const std::size_t have = im.size() + om.size();
            const bool overruns = have + f.size() > width;
            // Running over at the start of a later line means the row ended short above it.
            if (overruns && firstOnLine && at != shape.start) rowError(shape);
            if (++shape.fields == 1)
                shape.first = f.size();
            else if (shape.fields == 2)
                shape.second = f.size();
            if (overruns) {
                endLine(shape, at, have + f.size(), fields);
                rowError(shape);
            }
            append(f, at);
            if (have + f.size() == width) {
                // The plain two-field row ignores what follows it on its line, as it always has.
                if (shape.fields == 2 && shape.first == pla.nInputs) return true;
                endLine(shape, at, width, fields);
                if (shape.chars != width) rowError(shape);
                return true;
            }
        }
        endLine(shape, at, im.size() + om.size(), fields);
        return false;
    }

    // Notes that the row's fields reach line at, with chars characters
    // before the fields still left on it.
    void endLine(RowShape& shape, std::uint64_t at, std::size_t chars, Tokens& rest) {
        std::size_t more = 0;
        for (std::string_view f = rest.next(); !f.empty(); f = rest.next(), ++more) chars += f.size();
        shape.last = at;
        shape.chars = chars;
        if (at == shape.start) shape.lineFields = shape.fields + more;
    }

    [[noreturn]] void rowError(const RowShape& shape) const {
        const std::uint64_t at = shape.start;
        // A row on one line in one or two fields is taken as input part and output part.
        if (shape.last == at && shape.lineFields <= 2) {
            if (shape.first != pla.nInputs && shape.lineFields == 2)
                bad(at, "the row has " + amount(shape.first, "input character") + " where .i gives " +
                            std::to_string(pla.nInputs));
            if (shape.first == pla.nInputs)
                bad(at, "the row has " + amount(shape.second, "output character") + " where .o gives " +
                            std::to_string(pla.nOutputs));
        }
        const std::string carried =
            shape.last == at ? "" : ", carried over to line " + std::to_string(shape.last) + ",";
        bad(at, "the row" + carried + " has " + amount(shape.chars, "character") + " where .i + .o gives " +
                    std::to_string(std::size_t{pla.nInputs} + pla.nOutputs));
    }

    // Appends a field's characters to the input and output parts, checked
    // and stored by their place in the row.
    void append(std::string_view f, std::uint64_t at) {
        const std::size_t toInputs = std::min<std::size_t>(f.size(), pla.nInputs - im.size());
        const std::size_t firstInput = im.size();
        im.append(f.substr(0, toInputs));
        // Through pointers: a store through a char reference could alias the string's own fields.
        for (char *c = im.data() + firstInput, *end = im.data() + im.size(); c != end; ++c) {
            const char literal = inputLiteral[static_cast<unsigned char>(*c)];
            if (literal == 0)
                bad(at, "input " + std::to_string(c - im.data() + 1) + " of the row is " + shownChar(*c) +
                            ", not 0, 1, - or 2");
            *c = literal;
        }
        const std::size_t firstOutput = om.size();
        om.append(f.substr(toInputs));
        for (char *c = om.data() + firstOutput, *end = om.data() + om.size(); c != end; ++c) {
            const char stored = outputValue[static_cast<unsigned char>(*c)];
            if (stored == 0)
                bad(at, "output " + std::to_string(c - om.data() + 1) + " of the row is " + shownChar(*c) +
                            ", not 0, 1, -, ~, 2, 3 or 4");
            *c = stored;
        }
    }

    // The OM value kept for each file character under the container's type,
    // 0 for a character that is no output value; remade when the type changes.
    void outputValuesForType() {
        if (outputType == pla.type) return;
        outputType = pla.type;
        for (std::size_t c = 0; c < outputValue.size(); ++c) outputValue[c] = storedOutput(static_cast<char>(c));
    }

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
                return 0;
        }
    }

    // The literal each file character stands for as an input; 0 for none.
    static constexpr std::array<char, 256> inputLiteral = [] {
        std::array<char, 256> t{};
        t['0'] = '0';
        t['1'] = '1';
        t['-'] = '-';
        t['2'] = '-';
        return t;
    }();

    LineReader lines;
    const std::string& name;
    PLA& pla;
    std::int64_t declaredTerms = 0;
    bool outputsDeclared = false;  // a ".o" line was read
    Term scratch;
    std::string im;  // parts of the current row, reused
    std::string om;
    std::array<char, 256> outputValue{};
    PLAType outputType;  // the type outputValue was made for
};

}  // namespace

void ReadPLA(const PLASource& source, const std::string& fileName, PLA& pla) { Reader(source, fileName, pla).Run(); }

PLASource TextSource(std::string_view text) {
    return [text](char* into, std::size_t room) mutable -> std::ptrdiff_t {
        const std::size_t n = std::min(room, text.size());
        std::memcpy(into, text.data(), n);
        text.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    };
}

void ReadPLA(std::FILE* in, const std::string& fileName, PLA& pla) {
    const PLASource source = [in](char* into, std::size_t room) -> std::ptrdiff_t {
        const std::size_t n = std::fread(into, 1, room, in);
        return n == 0 && std::ferror(in) ? -1 : static_cast<std::ptrdiff_t>(n);
    };
    ReadPLA(source, fileName, pla);
}

void ReadPLA(const std::string& fileName, PLA& pla) {
    struct stat info {};
    const bool directory = stat(fileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    std::FILE* in = directory ? nullptr : std::fopen(fileName.c_str(), "rb");
    if (!in) throw IOException("Cannot open file: " + fileName);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);
    ReadPLA(in, fileName, pla);
}

}  // namespace kaon
