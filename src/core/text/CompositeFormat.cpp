#include "core/text/CompositeFormat.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Text {

namespace {

// Beyond these an index or alignment is taken as a malformed format rather
// than an attempt to allocate the memory it asks for.
constexpr int IndexLimit = 1'000'000;
constexpr int WidthLimit = 1'000'000;
constexpr int PrecisionLimit = 999;

constexpr const char* BadFormat = "Input string was not in a correct format.";
constexpr const char* BadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* BadSpecifier = "Format specifier was invalid.";

[[noreturn]] void ThrowBadSpecifier() { throw FormatException(BadSpecifier); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A standard numeric specifier: one letter and an optional precision.
struct Specifier {
    char letter = 'G';
    int precision = -1;  // none given
};

Specifier ParseSpecifier(std::string_view format) {
    Specifier spec;
    if (format.empty()) return spec;
    const char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) ThrowBadSpecifier();
    spec.letter = c;
    if (format.size() > 1) {
        int precision = 0;
        for (std::size_t i = 1; i < format.size(); ++i) {
            if (!IsDigit(format[i])) ThrowBadSpecifier();
            precision = precision * 10 + (format[i] - '0');
            if (precision > PrecisionLimit) ThrowBadSpecifier();
        }
        spec.precision = precision;
    }
    return spec;
}

// A number as .NET's formatter sees it: significant decimal digits (no
// leading zeros) and the position of the decimal point relative to them.
struct Digits {
    bool negative = false;
    std::string digits;  // empty for zero
    int scale = 0;       // value = 0.d1d2d3... x 10^scale
};

void AppendGrouped(std::string& out, std::string_view integerPart) {
    const std::size_t n = integerPart.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += integerPart[i];
    }
}

// Fixed-point text of an exact decimal digit string with the given number of
// fractional zeros appended ("F" and "N" of integers).
std::string FixedFromInteger(bool negative, const std::string& integerDigits, int precision, bool grouped) {
    std::string out;
    if (negative) out += '-';
    if (grouped)
        AppendGrouped(out, integerDigits);
    else
        out += integerDigits;
    if (precision > 0) {
        out += '.';
        out.append(static_cast<std::size_t>(precision), '0');
    }
    return out;
}

// The general ("G") layout: positional unless the exponent is beyond the
// number of digits asked for or below -4, then d.dddE+xx.
std::string General(const Digits& number, int maxDigits, char exponentChar) {
    int position = number.scale;
    bool scientific = false;
    if (!number.digits.empty() && (position > maxDigits || position < -3)) {
        position = 1;
        scientific = true;
    }
    std::string out;
    if (number.negative) out += '-';
    std::size_t i = 0;
    const std::string& d = number.digits;
    if (position > 0) {
        for (int k = 0; k < position; ++k) out += i < d.size() ? d[i++] : '0';
    } else {
        out += '0';
    }
    if (i < d.size() || position < 0) {
        out += '.';
        for (; position < 0; ++position) out += '0';
        for (; i < d.size(); ++i) out += d[i];
    }
    if (scientific) {
        const int exponent = number.scale - 1;
        out += exponentChar;
        out += exponent < 0 ? '-' : '+';
        out += fmt::format("{:02}", std::abs(exponent));
    }
    return out;
}

// Keeps the first `count` significant digits, rounding half away from zero as
// .NET does on an exact digit string.
void RoundDigits(Digits& number, int count) {
    std::string& d = number.digits;
    if (static_cast<int>(d.size()) <= count) return;
    const bool up = d[static_cast<std::size_t>(count)] >= '5';
    d.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') d[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            d.insert(d.begin(), '1');
            d.pop_back();
            ++number.scale;
        } else {
            ++d[static_cast<std::size_t>(i)];
        }
    }
    while (!d.empty() && d.back() == '0') d.pop_back();
}

std::string FormatInteger(bool negative, std::uint64_t magnitude, int integerSize, const Specifier& spec) {
    const std::string decimal = std::to_string(magnitude);
    switch (spec.letter) {
        case 'G':
        case 'g': {
            if (spec.precision <= 0) return (negative ? "-" : "") + decimal;
            Digits number{negative, decimal, static_cast<int>(decimal.size())};
            if (magnitude == 0) number = Digits{};
            RoundDigits(number, spec.precision);
            return General(number, spec.precision, spec.letter == 'G' ? 'E' : 'e');
        }
        case 'D':
        case 'd': {
            std::string out = negative ? "-" : "";
            if (spec.precision > static_cast<int>(decimal.size()))
                out.append(static_cast<std::size_t>(spec.precision) - decimal.size(), '0');
            return out + decimal;
        }
        case 'X':
        case 'x': {
            // Negative values show their two's complement at the width of their own type.
            std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
            if (negative && integerSize < 8) bits &= (std::uint64_t{1} << (integerSize * 8)) - 1;
            std::string hex = spec.letter == 'X' ? fmt::format("{:X}", bits) : fmt::format("{:x}", bits);
            if (spec.precision > static_cast<int>(hex.size()))
                hex.insert(0, static_cast<std::size_t>(spec.precision) - hex.size(), '0');
            return hex;
        }
        case 'N':
        case 'n': return FixedFromInteger(negative, decimal, spec.precision < 0 ? 2 : spec.precision, true);
        case 'F':
        case 'f': return FixedFromInteger(negative, decimal, spec.precision < 0 ? 2 : spec.precision, false);
        default: ThrowBadSpecifier();
    }
}

// Digits of a "d.ddde+xx" text as to_chars writes it.
Digits FromScientific(std::string_view text) {
    Digits number;
    std::size_t i = 0;
    if (!text.empty() && text[0] == '-') {
        number.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.') number.digits += text[i];
    int exponent = 0;
    if (i < text.size()) {
        std::size_t e = i + 1;
        if (e < text.size() && text[e] == '+') ++e;
        std::from_chars(text.data() + e, text.data() + text.size(), exponent);
    }
    const std::size_t first = number.digits.find_first_not_of('0');
    number.digits.erase(0, first == std::string::npos ? number.digits.size() : first);
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
    number.scale = number.digits.empty() ? 0 : exponent + 1;
    return number;
}

// The shortest digits that read back as the same value.
Digits ShortestDigits(double value, bool single) {
    char buffer[64];
    const auto result =
        single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::scientific)
               : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Exactly `significant` digits, rounded on the exact binary value with ties to even.
Digits PrecisionDigits(double value, int significant) {
    std::string buffer(static_cast<std::size_t>(significant) + 32, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, significant - 1);
    return FromScientific(std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

std::string FormatDouble(double value, bool single, const Specifier& spec) {
    const char letter = spec.letter;
    const bool general = letter == 'G' || letter == 'g' || letter == 'R' || letter == 'r';
    const bool fixed = letter == 'F' || letter == 'f' || letter == 'N' || letter == 'n';
    if (!general && !fixed) ThrowBadSpecifier();
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    if (general) {
        const char exponentChar = (letter == 'g' || letter == 'r') ? 'e' : 'E';
        if (letter == 'R' || letter == 'r' || spec.precision <= 0) {
            const Digits number = ShortestDigits(value, single);
            // The exponent form starts beyond the round-trip digit count of the type (17 for
            // doubles, 9 for singles) or the value's own digits, whichever is more, so "-60" stays "-60".
            const int roundTripDigits = single ? 9 : 17;
            return General(number, std::max(static_cast<int>(number.digits.size()), roundTripDigits), exponentChar);
        }
        return General(PrecisionDigits(value, spec.precision), spec.precision, exponentChar);
    }

    const int precision = spec.precision < 0 ? 2 : spec.precision;
    // 309 integer digits at most, plus the fraction asked for.
    std::string buffer(static_cast<std::size_t>(precision) + 340, '\0');
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    if (letter == 'F' || letter == 'f') return buffer;

    std::string_view text(buffer);
    std::string out;
    if (!text.empty() && text[0] == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    AppendGrouped(out, text.substr(0, point));
    if (point != std::string_view::npos) out += text.substr(point);
    return out;
}

std::string FormatDate(const DateTime& value, std::string_view format) {
    // Only the invariant general pattern; dates in the system's texts use no other.
    if (!format.empty()) ThrowBadSpecifier();
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", value.Month(), value.Day(), value.Year(), value.Hour(),
                       value.Minute(), value.Second());
}

std::size_t TextLength(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string FormatValueText(const FormatArg& arg, std::string_view format) {
    const FormatValue& value = arg;
    switch (value.index()) {
        case 0: return {};
        case 1: return std::get<bool>(value) ? "True" : "False";
        case 2: {
            const std::int64_t v = std::get<std::int64_t>(value);
            const std::uint64_t magnitude = v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
            return FormatInteger(v < 0, magnitude, arg.IntegerSize(), ParseSpecifier(format));
        }
        case 3: return FormatInteger(false, std::get<std::uint64_t>(value), arg.IntegerSize(), ParseSpecifier(format));
        case 4: return FormatDouble(std::get<double>(value), arg.IsSingle(), ParseSpecifier(format));
        case 5: return std::get<std::string>(value);
        default: return FormatDate(std::get<DateTime>(value), format);
    }
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    const std::size_t length = format.size();
    std::size_t pos = 0;

    while (true) {
        // Literal text up to the next format item.
        while (pos < length) {
            const char c = format[pos++];
            if (c == '}') {
                if (pos < length && format[pos] == '}') {
                    ++pos;
                    out += '}';
                    continue;
                }
                throw FormatException(BadFormat);
            }
            if (c == '{') {
                if (pos < length && format[pos] == '{') {
                    ++pos;
                    out += '{';
                    continue;
                }
                --pos;
                break;
            }
            out += c;
        }
        if (pos >= length) break;
        ++pos;  // the '{'

        auto expect = [&] {
            if (pos >= length) throw FormatException(BadFormat);
            return format[pos];
        };
        auto skipBlanks = [&] {
            while (expect() == ' ') ++pos;
        };
        auto number = [&](int limit) {
            if (!IsDigit(expect())) throw FormatException(BadFormat);
            int n = 0;
            while (IsDigit(expect())) {
                n = n * 10 + (format[pos++] - '0');
                if (n >= limit) throw FormatException(BadFormat);
            }
            return n;
        };

        const int index = number(IndexLimit);
        skipBlanks();
        bool leftAlign = false;
        int width = 0;
        if (format[pos] == ',') {
            ++pos;
            skipBlanks();
            if (format[pos] == '-') {
                leftAlign = true;
                ++pos;
            }
            width = number(WidthLimit);
            skipBlanks();
        }
        std::string_view itemFormat;
        if (format[pos] == ':') {
            const std::size_t start = ++pos;
            while (expect() != '}') {
                if (format[pos] == '{') throw FormatException(BadFormat);
                ++pos;
            }
            itemFormat = format.substr(start, pos - start);
        } else if (format[pos] != '}') {
            throw FormatException(BadFormat);
        }
        ++pos;  // the '}'

        if (static_cast<std::size_t>(index) >= args.size()) throw FormatException(BadIndex);
        const std::string text = FormatValueText(args[static_cast<std::size_t>(index)], itemFormat);
        const std::size_t shown = TextLength(text);
        const std::size_t pad = static_cast<std::size_t>(width) > shown ? static_cast<std::size_t>(width) - shown : 0;
        if (!leftAlign) out.append(pad, ' ');
        out += text;
        if (leftAlign) out.append(pad, ' ');
    }
    return out;
}

}  // namespace Varnok::Text
