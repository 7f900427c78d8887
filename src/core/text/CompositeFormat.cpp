/*
 * Walks a composite format once, turning each item into its argument's text and building an fmt
 * pattern in which that text fills a plain field. The conversion is chosen by the argument's
 * variant alternative, and numbers have their specifier parsed before they are written. Since fmt
 * receives only finished strings, braces inside an argument are not read as format. When the walk
 * fails, the joining variant falls back to the raw format followed by a plain list.
 */
#include "core/text/CompositeFormat.hpp"

#include <cmath>
#include <vector>

#include <fmt/args.h>
#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/DateText.hpp"
#include "core/text/Encoding.hpp"
#include "core/text/NumberText.hpp"
#include "core/text/StringExtensions.hpp"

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

// A standard specifier: one letter, upper-cased, and an optional digit count.
struct Specifier {
    char letter = 'G';
    char given = 'G';    // the letter as written, for the case of hexadecimal digits
    int precision = -1;  // none given
};

Specifier ParseSpecifier(std::string_view format) {
    Specifier spec;
    if (format.empty()) return spec;
    const char c = format[0];
    if (Ascii::ToLower(c) < 'a' || Ascii::ToLower(c) > 'z') ThrowBadSpecifier();
    spec.letter = Ascii::ToUpper(c);
    spec.given = c;
    if (format.size() > 1) {
        int precision = 0;
        for (const char d : format.substr(1)) {
            if (!Ascii::IsDigit(d)) ThrowBadSpecifier();
            // The limit is tested after each digit, so the number cannot overflow: "D999" passes
            // and "D1000" fails at its last digit.
            precision = precision * 10 + (d - '0');
            if (precision > PrecisionLimit) ThrowBadSpecifier();
        }
        spec.precision = precision;
    }
    return spec;
}

std::string IntegerText(bool negative, std::uint64_t magnitude, int integerSize, const Specifier& spec) {
    // With no count given the precision is -1, which fmt would refuse as a width, so at least one
    // digit is asked for.
    const int digits = std::max(spec.precision, 1);
    switch (spec.letter) {
        case 'G':
            // "G" and "G0" go on as plain decimal, while "G5" fails.
            if (spec.precision > 0) ThrowBadSpecifier();
            [[fallthrough]];
        // The sign stands outside the zero padding, so -5 with "D3" gives "-005".
        case 'D': return fmt::format("{}{:0{}}", negative ? "-" : "", magnitude, digits);
        case 'X': {
            // Rebuilds the two's complement from the magnitude and cuts it to the source type: -1
            // from a one-byte integer becomes all ones, then FF. Eight-byte values skip the mask,
            // because a shift by 64 bits is undefined.
            std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
            if (negative && integerSize < 8) bits &= (std::uint64_t{1} << (integerSize * 8)) - 1;
            return spec.given == 'x' ? fmt::format("{:0{}x}", bits, digits) : fmt::format("{:0{}X}", bits, digits);
        }
        default: ThrowBadSpecifier();
    }
}

std::string DoubleText(double value, bool single, const Specifier& spec) {
    // "G0" and "R0" count as general too. The specifier is judged before NaN and infinity are
    // handled, so a bad one fails for these values as well.
    const bool general = (spec.letter == 'G' || spec.letter == 'R') && spec.precision <= 0;
    if (!general && spec.letter != 'F') ThrowBadSpecifier();
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Without a digit count "F" shows two decimals, so 1.5 becomes "1.50".
    if (!general) return fmt::format("{:.{}f}", value, spec.precision < 0 ? 2 : spec.precision);
    return single ? NumberText(static_cast<float>(value)) : NumberText(value);
}

std::string ValueText(const FormatArg& arg, std::string_view format) {
    const FormatValue& value = arg;
    // The case numbers follow the order of the alternatives in FormatValue; reordering that
    // variant means renumbering here.
    switch (value.index()) {
        case 0: return {};
        case 1: return std::get<bool>(value) ? "True" : "False";
        case 2: {
            const std::int64_t v = std::get<std::int64_t>(value);
            // Negating in unsigned arithmetic gives the smallest 64-bit integer its magnitude of
            // 2^63 without signed overflow.
            const std::uint64_t magnitude = v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
            return IntegerText(v < 0, magnitude, arg.IntegerSize(), ParseSpecifier(format));
        }
        case 3: return IntegerText(false, std::get<std::uint64_t>(value), arg.IntegerSize(), ParseSpecifier(format));
        case 4: return DoubleText(std::get<double>(value), arg.IsSingle(), ParseSpecifier(format));
        case 5: return std::get<std::string>(value);
        default:
            if (!format.empty()) ThrowBadSpecifier();
            return GeneralDateText(std::get<DateTime>(value));
    }
}

}  // namespace

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
    // Each item becomes an fmt replacement field over its argument's text; the
    // escapes become fmt's own.
    std::string pattern;
    fmt::dynamic_format_arg_store<fmt::format_context> texts;
    std::size_t pos = 0;
    const auto expect = [&] {
        if (pos >= format.size()) throw FormatException(BadFormat);
        return format[pos];
    };
    // Stops on a character that exists or throws, as number does, so the code after either may
    // read format[pos] without a bounds check.
    const auto skipBlanks = [&] {
        while (expect() == ' ') ++pos;
    };
    const auto number = [&](int limit) {
        if (!Ascii::IsDigit(expect())) throw FormatException(BadFormat);
        int n = 0;
        while (Ascii::IsDigit(expect())) {
            n = n * 10 + (format[pos++] - '0');
            if (n >= limit) throw FormatException(BadFormat);
        }
        return n;
    };

    while (pos < format.size()) {
        const char c = format[pos++];
        // A closing brace must be doubled, while an opening one comes here only if its twin
        // follows. Both are copied doubled, for fmt to print as one.
        if (c == '}' || (c == '{' && pos < format.size() && format[pos] == '{')) {
            if (pos >= format.size() || format[pos] != c) throw FormatException(BadFormat);
            ++pos;
            pattern.append(2, c);
            continue;
        }
        if (c != '{') {
            pattern += c;
            continue;
        }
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
        std::string_view specifier;
        if (format[pos] == ':') {
            const std::size_t start = ++pos;
            while (expect() != '}') {
                if (format[pos] == '{') throw FormatException(BadFormat);
                ++pos;
            }
            specifier = format.substr(start, pos - start);
        } else if (format[pos] != '}') {
            throw FormatException(BadFormat);
        }
        ++pos;  // the '}'

        // Tested once the item's syntax has been read, so a malformed item reports BadFormat even
        // when its index is out of range too.
        if (static_cast<std::size_t>(index) >= args.size()) throw FormatException(BadIndex);
        // The width counts characters as the UTF-8 decoder does, not the display
        // columns fmt would, so the padding is laid around the field here.
        std::string text = ValueText(args[static_cast<std::size_t>(index)], specifier);
        const std::size_t shown = CharacterCount(text);
        // A text longer than the width is kept whole. For "{0,-8}" and "abc" the pad is 5, laid
        // after the field.
        const std::size_t pad = static_cast<std::size_t>(width) > shown ? static_cast<std::size_t>(width) - shown : 0;
        texts.push_back(std::move(text));
        pattern.append(leftAlign ? 0 : pad, ' ');
        pattern += "{}";
        pattern.append(leftAlign ? pad : 0, ' ');
    }
    return fmt::vformat(pattern, texts);
}

std::string FormatCompositeOrJoin(std::string_view format, std::span<const FormatArg> args) {
    try {
        return FormatComposite(format, args);
    } catch (const FormatException&) {
        std::vector<std::string> items;
        // An empty specifier is accepted for every kind of argument, so the failure being handled
        // cannot arise again here.
        for (const FormatArg& arg : args) items.push_back(arg.IsNull() ? "(null)" : ValueText(arg, {}));
        return std::string(format) + StringExtensions::DelimitStrings(items, ",");
    }
}

}  // namespace Varnok::Text
