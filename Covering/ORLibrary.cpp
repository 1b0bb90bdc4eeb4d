/*
 * Reads a set covering problem from OR-Library text into a CovMatrix, refusing malformed input
 * with an IOException that names the file and line. Tokens turns the stream into integers, and
 * ReadORLibrary consumes them in a fixed order: both dimensions, one cost per column, then for
 * each row a count and that many column numbers. Line breaks only separate numbers, so a row may
 * span several lines.
 */
#include "Covering/ORLibrary.h"

#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "Kernel/Ascii.h"
#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// Whitespace-separated integers with the line each one starts on.
class Tokens {
public:
    Tokens(std::istream& stream, const std::string& fileName) : in(stream), name(fileName) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw IOException("Bad or damaged OR-Library file: " + name + ": line " + std::to_string(line) + ": " + what);
    }

    // The next integer, or nothing at the end of the input. Errors name the
    // line of the token, or at the end that of the last token.
    std::optional<std::int64_t> next() {
        // Newlines passed here join the line number only once a token follows, so a truncation
        // error names the last token's line and not the end of the file.
        std::int64_t skipped = 0;
        int ch = in.get();
        while (ch != EOF && isSpace(static_cast<char>(ch))) {
            if (ch == '\n') ++skipped;
            ch = in.get();
        }
        if (ch == EOF) return std::nullopt;
        line += skipped;
        std::string text;
        while (ch != EOF && !isSpace(static_cast<char>(ch))) {
            if (text.size() < 24) text += static_cast<char>(ch);
            ch = in.get();
        }
        // Puts the newline back for the next call to count; otherwise an error in this token would
        // name the line after it.
        if (ch == '\n') in.unget();
        std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        // Catches a lone sign, which has no digits for the loop below to reject.
        if (i == text.size()) fail("not an integer: '" + text + "'");
        std::int64_t value = 0;
        for (; i < text.size(); ++i) {
            if (!isDigit(text[i])) fail("not an integer: '" + text + "'");
            // Tests before multiplying, so value stays within 32 bits: after 214748364 a 7 passes
            // (2147483647), but an 8 lowers the limit to 214748363 and fails.
            if (value > (std::numeric_limits<std::int32_t>::max() - (text[i] - '0')) / 10) {
                fail("number too large: '" + text + "'");
            }
            value = value * 10 + (text[i] - '0');
        }
        return text[0] == '-' ? -value : value;
    }

    // The next integer, which must be there and not be negative.
    std::int64_t count(const std::string& what) {
        const std::optional<std::int64_t> v = next();
        if (!v) fail("truncated: " + what + " missing");
        if (*v < 0) fail("negative " + what + ": " + std::to_string(*v));
        return *v;
    }

private:
    std::istream& in;
    // Held by reference, so the caller's string must outlive this object.
    const std::string& name;
    std::int64_t line = 1;
};

}  // namespace

CovMatrix ReadORLibrary(std::istream& in, const std::string& name) {
    Tokens tokens(in, name);
    const std::int64_t rows = tokens.count("number of rows");
    const std::int64_t columns = tokens.count("number of columns");
    // Both factors are below 2^31, so the 64-bit product cannot wrap.
    if (static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) > kORLibraryMaxEntries) {
        tokens.fail("problem too large: " + std::to_string(rows) + " rows times " + std::to_string(columns) +
                    " columns exceed " + std::to_string(kORLibraryMaxEntries) + " matrix entries");
    }
    std::vector<std::int32_t> costs;
    for (std::int64_t c = 1; c <= columns; ++c) {
        // Grows cost by cost, so a short file with a huge column count fails at the first missing
        // cost. The cast loses nothing, as next() caps values at the 32-bit maximum.
        costs.push_back(static_cast<std::int32_t>(tokens.count("cost of column " + std::to_string(c))));
    }
    CovMatrixBuilder entries(static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(columns));
    for (std::int64_t r = 1; r <= rows; ++r) {
        const std::string where = " of row " + std::to_string(r);
        // Zero is accepted and leaves the row without a column.
        const std::int64_t k = tokens.count("column count" + where);
        for (std::int64_t i = 0; i < k; ++i) {
            const std::optional<std::int64_t> c = tokens.next();
            if (!c) tokens.fail("truncated: column " + std::to_string(i + 1) + " of " + std::to_string(k) + where + " missing");
            if (*c < 1 || *c > columns) {
                tokens.fail("column " + std::to_string(*c) + where + " out of range 1.." + std::to_string(columns));
            }
            // The file numbers columns from 1, the matrix from 0.
            entries.set(static_cast<std::uint32_t>(r - 1), static_cast<std::uint32_t>(*c - 1));
        }
    }
    if (tokens.next()) tokens.fail("unexpected data after the last row");

    CovMatrix matrix = entries.build();
    matrix.costs = std::move(costs);
    return matrix;
}

CovMatrix ReadORLibrary(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw IOException("Cannot open file: " + fileName);
    return ReadORLibrary(in, fileName);
}

}  // namespace kaon
