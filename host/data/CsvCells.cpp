/*
 * Turns pieces of CSV text into numbers and fields, sharing nothing but constants between calls.
 * ParseDecimal gathers the digits into a whole mantissa and a power of ten, then scales it through
 * a table or, where that would not be exact, hands the text to std::from_chars. SplitFields walks
 * a line once and uses Trim both to see whether a quote opens a field and to finish each field.
 */
#include "host/data/CsvCells.h"

#include "host/data/CsvRecording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace Host::Csv {

namespace {

// Stops at 1e22, the largest power of ten that a double holds exactly; the fast path's exponent
// limits must match this table.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Whole numbers up to this are exact doubles.
constexpr uint64_t kExactMantissa = uint64_t(1) << 53;
// Any 19 digits fit in a uint64_t; 20 may overflow it.
constexpr int kMaxMantissaDigits = 19;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Reads "-1.250" as mantissa 1250 and exponent -3, so the value is -(1250 / 1000) and lastDigit is
// -3. For "2.50e3" the mantissa is 250, the exponent 1 and lastDigit also 1.
const char* ParseDecimal(const char* p, const char* end, bool decimalComma, double& value, int& lastDigit)
{
    const char* const start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t mantissa = 0;
    int digits = 0;   // significant digits in the mantissa
    int exponent = 0; // of the mantissa's last digit
    bool truncated = false;
    bool any = false;
    for (; p < end && IsDigit(*p); ++p) {
        any = true;
        const int d = *p - '0';
        if (digits < kMaxMantissaDigits) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(d);
            // Leading zeros leave the mantissa at 0 and use up none of the 19 digits.
            digits += mantissa != 0;
        } else {
            // A digit that no longer fits still multiplies the number by ten; dropping a nonzero
            // one rules out the fast path.
            ++exponent;
            truncated |= d != 0;
        }
    }
    int fraction = 0;
    if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
        for (++p; p < end && IsDigit(*p); ++p) {
            any = true;
            ++fraction;
            const int d = *p - '0';
            if (digits < kMaxMantissaDigits) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(d);
                digits += mantissa != 0;
                --exponent;
            } else {
                truncated |= d != 0;
            }
        }
    }
    if (!any)
        return nullptr;
    int written = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool minus = false;
        if (q < end && (*q == '+' || *q == '-')) {
            minus = *q == '-';
            ++q;
        }
        // An 'e' without digits is not part of the number: "1e" gives 1 and the returned end is at
        // the 'e'.
        if (q < end && IsDigit(*q)) {
            for (; q < end && IsDigit(*q); ++q)
                if (written < 100000)
                    written = written * 10 + (*q - '0');
            if (minus)
                written = -written;
            p = q;
        }
    }
    exponent += written;
    lastDigit = written - fraction;
    if (!truncated && mantissa <= kExactMantissa && exponent >= -22 && exponent <= 22) {
        // Both factors are exact doubles: one rounding, the correctly rounded value.
        const double m = static_cast<double>(mantissa);
        const double v = exponent < 0 ? m / kPowersOfTen[-exponent] : m * kPowersOfTen[exponent];
        value = negative ? -v : v;
        return p;
    }
    // Beyond the exact fast path: the library's correctly rounded reading.
    std::string text(start + (*start == '+' ? 1 : 0), p);
    // std::from_chars takes neither a leading plus nor a decimal comma, so the copy has the plus
    // left out and commas made points.
    std::replace(text.begin(), text.end(), ',', '.');
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The value is left unset here, so the exponent's sign tells the two cases apart: "1e400"
    // becomes infinity and "1e-400" becomes 0.
    if (ec == std::errc::result_out_of_range)
        value = exponent < 0 ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    else if (ec != std::errc() || stop != text.data() + text.size())
        return nullptr;
    return p;
}

bool IsNaNWord(const char* b, const char* e)
{
    if (b < e && (*b == '+' || *b == '-'))
        ++b;
    // Setting bit 0x20 turns an ASCII capital into its small letter.
    return e - b == 3 && (b[0] | 0x20) == 'n' && (b[1] | 0x20) == 'a' && (b[2] | 0x20) == 'n';
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitFields(const std::string& line, char separator, int lineNo)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && Trim(field).empty()) {
            field.clear();
            quoted = true;
        } else if (c == separator) {
            fields.push_back(Trim(field));
            field.clear();
        } else
            field += c;
    }
    if (quoted)
        throw RecordingError(lineNo, "a quoted field is not closed");
    // The last field has no separator after it, so an empty line gives one empty field and "a;"
    // gives two.
    fields.push_back(Trim(field));
    return fields;
}

} // namespace Host::Csv
