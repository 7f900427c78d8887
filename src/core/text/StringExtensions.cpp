#include "core/text/StringExtensions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/Encoding.hpp"

namespace Varnok::StringExtensions {

namespace {

using Text::Ascii::EqualsIgnoreCase;
using Text::Ascii::HexValue;
using Text::Ascii::IsDigit;
using Text::Ascii::IsSpace;

// Takes decoded code points, not bytes: 0x85 and 0xA0 also occur as continuation bytes inside
// other UTF-8 characters, so a bytewise test would cut those apart.
bool IsUnicodeWhite(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// One pass from left to right; text formed by a removal is not searched again, so taking "0x" out
// of "00xx" leaves "0x". `from` must not be empty, because an empty match would leave `at` where
// it is and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        const auto hit = text.find(from, at);
        if (hit == std::string::npos) break;
        out.append(text, at, hit - at);
        out += to;
        at = hit + from.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

// 1 or 2 hexadecimal digits and nothing else.
std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
    // Two digits at most keep the value within 255, so the final cast loses nothing: "1F" gives 1
    // * 16 + 15 = 31.
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

// ---- numbers ----

// The white-space bits and the specifier.
constexpr auto HexCompatibleStyles = static_cast<std::int32_t>(NumberStyles::HexNumber);
constexpr std::string_view CurrencySymbol = "\xC2\xA4";  // the invariant culture's generic sign

// Stands for IntDigits.FracDigits times ten to the Exponent, with the sign held apart. The digits
// stay text so that no precision or range is lost before the target type is known. Under a style
// that allows all its parts, "-1,250.5e2" becomes Negative, "1250", "5" and 2.
struct ScannedNumber {
    bool Negative = false;
    std::string IntDigits;
    std::string FracDigits;
    std::int64_t Exponent = 0;
};

// Scans in fixed phases: leading marks, integer digits, fraction, exponent, trailing marks. A
// character that its phase or the style does not allow just ends the phase; the check at the end
// then refuses the text because something is left over.
std::optional<ScannedNumber> ScanNumber(std::string_view s, NumberStyles st) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    ScannedNumber r;
    bool sign = false;
    bool parens = false;
    bool currency = false;
    // One sign and one currency symbol, each before or after the digits.
    const auto takeSign = [&](NumberStyles allowed) {
        // Reads s[i], so callers check i < n first. The `sign` flag serves both ends of the
        // number, which is why "-5-" is refused even when both sign styles are on. Nothing changes
        // when it returns false.
        if (sign || (s[i] != '+' && s[i] != '-') || !HasStyle(st, allowed)) return false;
        sign = true;
        r.Negative = s[i++] == '-';
        return true;
    };
    const auto takeCurrency = [&] {
        if (currency || !s.substr(i).starts_with(CurrencySymbol) || !HasStyle(st, NumberStyles::AllowCurrencySymbol))
            return false;
        currency = true;
        i += CurrencySymbol.size();
        return true;
    };
    while (i < n) {
        // White space is taken only before the sign: " -5" passes, but "- 5" stops at the blank
        // with no digit read and gives none.
        if (!sign && IsSpace(s[i]) && HasStyle(st, NumberStyles::AllowLeadingWhite)) {
            ++i;
        } else if (!sign && s[i] == '(' && HasStyle(st, NumberStyles::AllowParentheses)) {
            // The parenthesis counts as the sign, so "(5)" means -5 and "(-5)" is refused.
            // `parens` stays set until the closing one is met.
            sign = parens = r.Negative = true;
            ++i;
        } else if (!takeSign(NumberStyles::AllowLeadingSign) && !takeCurrency()) {
            break;
        }
    }
    bool digits = false;
    while (i < n) {
        if (IsDigit(s[i])) {
            r.IntDigits += s[i++];
            // Group sizes are not checked; once a digit has been read, commas are simply dropped,
            // so "1,2,,3" reads as 123.
            digits = true;
        } else if (s[i] == ',' && digits && HasStyle(st, NumberStyles::AllowThousands)) {
            ++i;
        } else {
            break;
        }
    }
    // Digits may be absent on one side of the point: "5." and ".5" pass, while "." alone fails the
    // digit check below.
    if (i < n && s[i] == '.' && HasStyle(st, NumberStyles::AllowDecimalPoint)) {
        ++i;
        while (i < n && IsDigit(s[i])) {
            r.FracDigits += s[i++];
            digits = true;
        }
    }
    if (!digits) return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E') && HasStyle(st, NumberStyles::AllowExponent)) {
        // Looks ahead with `j` and moves `i` only once a digit follows. In "5e" the "e" therefore
        // stays unread and the text is refused at the end.
        std::size_t j = i + 1;
        bool negative = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
        if (j < n && IsDigit(s[j])) {
            std::int64_t e = 0;
            // Saturates: anything this large is out of every range anyway.
            for (; j < n && IsDigit(s[j]); ++j) e = std::min<std::int64_t>(e * 10 + (s[j] - '0'), 10'000'000);
            r.Exponent = negative ? -e : e;
            i = j;
        }
    }
    while (i < n) {
        if (IsSpace(s[i]) && HasStyle(st, NumberStyles::AllowTrailingWhite)) {
            ++i;
        } else if (parens && s[i] == ')') {
            // `sign` stays set after the closing parenthesis, so a trailing sign is still refused.
            parens = false;
            ++i;
        } else if (!takeSign(NumberStyles::AllowTrailingSign) && !takeCurrency()) {
            break;
        }
    }
    // An unclosed parenthesis or any unread character makes the whole text fail.
    if (parens || i != n) return std::nullopt;
    return r;
}

// The integral value of a scanned number; none when it has a fraction or
// does not fit 64 bits.
std::optional<std::uint64_t> Magnitude(const ScannedNumber& number) {
    // Works on copies, because the exponent is applied by moving digits across the decimal point
    // between these two strings.
    std::string whole = number.IntDigits;
    std::string fraction = number.FracDigits;
    const bool zero =
        whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
    // Zero is settled before the exponent is looked at; otherwise "0e50" would run into the digit
    // limit below and give none. The sign is left to the caller.
    if (zero) return 0;
    if (number.Exponent > 0) {
        const auto shift = static_cast<std::size_t>(number.Exponent);
        const std::size_t significant = whole.size() - std::min(whole.size(), whole.find_first_not_of('0'));
        // Refuses a large exponent before zeros are appended for it, so "1e9999999" does not build
        // a string of ten million digits. "1e19" has 1 + 19 = 20 and goes on to the 64-bit check.
        if (significant + shift > 40) return std::nullopt;
        // Fraction digits move first and zeros fill the rest: for "1.25e3" two digits move, giving
        // "125", and one zero is added, giving "1250".
        const std::size_t moved = std::min(shift, fraction.size());
        whole += fraction.substr(0, moved);
        fraction.erase(0, moved);
        whole.append(shift - moved, '0');
    } else if (number.Exponent < 0) {
        // "1200e-2" becomes "12" with the fraction "00", which is integral. "5e-3" leaves the
        // fraction as "5" rather than "005"; that is enough, since below it matters only whether a
        // digit other than zero is there.
        const std::size_t moved = std::min(static_cast<std::size_t>(-number.Exponent), whole.size());
        fraction.insert(0, whole.substr(whole.size() - moved));
        whole.erase(whole.size() - moved);
    }
    if (fraction.find_first_not_of('0') != std::string::npos) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : whole) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently: value * 10 +
        // digit fits exactly when value is at most (max - digit) / 10.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Expects bare digits: std::from_chars takes neither a "0x" prefix nor a sign for an unsigned
// value, so callers strip prefixes first. The digits must reach the end of the text, and a value
// above `max` gives none rather than being cut down.
std::optional<std::uint64_t> ParseHex(std::string_view s, NumberStyles st, std::uint64_t max) {
    if (HasStyle(st, NumberStyles::AllowLeadingWhite)) {
        while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    }
    if (HasStyle(st, NumberStyles::AllowTrailingWhite)) {
        while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > max) return std::nullopt;
    return value;
}

// Hexadecimal styles and decimal styles take separate routes, and both give none when the value
// does not fit T. Missing text gives none as well.
template <class T>
std::optional<T> ParseInteger(std::optional<std::string_view> s, NumberStyles st) {
    if (!s) return std::nullopt;
    if (HasStyle(st, NumberStyles::AllowHexSpecifier)) {
        // Hexadecimal text is the two's complement bit pattern of the type.
        using U = std::make_unsigned_t<T>;
        auto bits = ParseHex(*s, st, std::numeric_limits<U>::max());
        if (!bits) return std::nullopt;
        // Going through the unsigned type keeps the bits: "FFFFFFFF" read as a 32-bit signed
        // integer gives -1.
        return static_cast<T>(static_cast<U>(*bits));
    }
    auto number = ScanNumber(*s, st);
    if (!number) return std::nullopt;
    auto magnitude = Magnitude(*number);
    if (!magnitude) return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    // A negative zero falls through to the ordinary path, so "-0" is accepted for unsigned types
    // too, while "-1" is not.
    if (number->Negative && *magnitude != 0) {
        if constexpr (std::is_unsigned_v<T>) {
            return std::nullopt;
        } else {
            // The negative side reaches one further than the positive. For 16 bits max is 32767:
            // 32769 is refused, and 32768 returns the minimum directly, since its magnitude has no
            // positive counterpart in T to negate.
            if (*magnitude > max + 1) return std::nullopt;
            if (*magnitude == max + 1) return std::numeric_limits<T>::min();
            return static_cast<T>(-static_cast<T>(*magnitude));
        }
    }
    if (*magnitude > max) return std::nullopt;
    return static_cast<T>(*magnitude);
}

// Guards a style chosen by the caller. ParseInteger itself does not reject odd mixtures; with the
// hexadecimal bit set it would just ignore a sign or decimal point bit.
void CheckNumberStyles(NumberStyles style) {
    const auto bits = static_cast<std::int32_t>(style);
    if (!IsDefined(style)) {
        throw ArgumentException("An undefined NumberStyles value is being used.", "style");
    }
    if ((bits & static_cast<std::int32_t>(NumberStyles::AllowHexSpecifier)) != 0 &&
        (bits & ~HexCompatibleStyles) != 0) {
        throw ArgumentException(
            "With the AllowHexSpecifier bit set in the enum bit field, the only other valid bits that can be "
            "combined into the enum value must be a subset of those in HexNumber.",
            "style");
    }
}

}  // namespace

// ---- Detail ----

namespace Detail {

// Decodes from the front, noting where the first character that is not white begins and where the
// last one ends; " a b " gives 1 and 4, so three bytes. If none is found, `start` and `end` keep
// their initial values and the result is empty. The result is a view into `text` and is valid no
// longer than that text.
std::string_view TrimWhite(std::string_view text) {
    std::size_t start = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = Text::DecodeCharacter(text, i);
        if (!IsUnicodeWhite(c.CodePoint)) {
            start = std::min(start, i);
            end = i + c.Length;
        }
        i += c.Length;
    }
    return text.substr(start, end > start ? end - start : 0);
}

// Lets ToListEnum hand hexadecimal items to the same enum parser as decimal ones. The item must
// have at least the two prefix characters, or substr throws. Bits pass through a signed 32-bit
// value, so "0xFFFFFFFF" becomes "-1".
std::optional<std::string> HexItemAsDecimal(std::string_view item) {
    auto bits = ParseHex(item.substr(2), NumberStyles::HexNumber, std::numeric_limits<std::uint32_t>::max());
    if (!bits) return std::nullopt;
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(*bits)));
}

// With the delimiter ", " the test looks for ",", so "a,b" is quoted although it lacks the blank.
// A delimiter made of blanks stays whole, as trimming would leave nothing to look for.
std::string_view TestDelimiter(std::string_view delimiter) {
    const std::string_view trimmed = TrimWhite(delimiter);
    return trimmed.empty() ? delimiter : trimmed;
}

// Single quotes are doubled only when the item gets quoted: it's stays as it is, but it's,x
// becomes 'it''s,x' for a comma. An empty test delimiter is found in any item, so each one is then
// quoted.
void AppendDelimited(std::string& out, std::string_view item, std::string_view testDelimiter) {
    if (item.find(testDelimiter) == std::string_view::npos) {
        out += item;
        return;
    }
    out += '\'';
    for (char c : item) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
}

std::size_t CharacterOffset(std::string_view text, std::size_t count) {
    return Varnok::Text::FirstCharacters(text, count).size();
}

}  // namespace Detail

// ---- hexadecimal input ----

std::vector<std::uint8_t> FromHexString(std::string_view str) {
    // "0x" goes first, while it still stands as typed. The search is case-sensitive, so "0X"
    // survives here and later fails as data that is not hexadecimal, unlike in ToByte.
    std::string cleaned = ReplaceAll(std::string(str), "0x", "");
    cleaned = ReplaceAll(std::move(cleaned), "\"", "");
    cleaned = ReplaceAll(std::move(cleaned), " ", "");
    cleaned = ReplaceAll(std::move(cleaned), "-", "");
    // A view into `cleaned`, which must stay unchanged while the pairs are cut from it.
    std::string_view digits = Detail::TrimWhite(cleaned);
    if (digits.empty()) throw ArgumentException("You must enter data to send", "str");
    // Characters are counted, not bytes, to match how the pairs are cut below; an even count
    // leaves two characters for each pair.
    if (Varnok::Text::CharacterCount(digits) % 2 != 0) {
        throw ArgumentException("The data to send cannot have an odd number of digits", "str");
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t sum = 0;
    while (!digits.empty()) {
        const std::string_view pair = digits.substr(0, Detail::CharacterOffset(digits, 2));
        digits.remove_prefix(pair.size());
        // Tested before the hexadecimal parse, which would refuse the "K". The sum restarts and
        // does not include the check byte itself: "0102CK03CK" gives 01 02 03 03 03.
        if (EqualsIgnoreCase(pair, "CK")) {
            bytes.push_back(sum);
            sum = 0;
            continue;
        }
        // Two characters that take more than two bytes include one outside ASCII, so they go
        // straight to the error, which quotes the pair unbroken.
        auto value = pair.size() == 2 ? ParseHexByte(pair) : std::nullopt;
        if (!value) throw ArgumentException("Non hex data present in data stream " + std::string(pair), "str");
        bytes.push_back(*value);
        // The cast keeps the low eight bits: FF followed by 02 sums to 01.
        sum = static_cast<std::uint8_t>(sum + *value);
    }
    return bytes;
}

// Strips nothing and does not throw on bad digits. Empty text is an even number of digits and
// gives an empty vector, not none.
std::optional<std::vector<std::uint8_t>> FromHexPairs(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t at = 0; at < digits.size(); at += 2) {
        const auto value = ParseHexByte(digits.substr(at, 2));
        if (!value) return std::nullopt;
        bytes.push_back(*value);
    }
    return bytes;
}

std::optional<std::uint8_t> ToByte(OptionalText s) {
    if (!s || s->empty()) return std::nullopt;
    // Only the prefix selects hexadecimal; "1F" without it is read as decimal and gives none.
    if (s->size() >= 2 && (*s)[0] == '0' && Text::Ascii::ToLower((*s)[1]) == 'x') {
        std::string cleaned = ReplaceAll(std::string(*s), "0x", "");
        for (std::string_view strip : {"0X", "\"", " ", "-"}) cleaned = ReplaceAll(std::move(cleaned), strip, "");
        const std::string_view digits = Detail::TrimWhite(cleaned);
        // "0x1F" leaves "1F" and gives 31, and "0x123" throws. The bare prefix leaves no digits,
        // which ParseHexByte turns into none.
        if (Varnok::Text::CharacterCount(digits) > 2) throw ArgumentException("Invalid hex string provided", "s");
        return ParseHexByte(digits);
    }
    // Parsed wider than a byte so that the range test below can turn 256 and -1 into none.
    auto value = ParseInteger<std::int32_t>(s, NumberStyles::Integer);
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// ---- conversions ----

bool HasValue(OptionalText str) { return str && !str->empty(); }

// The short words are compared with the text as given, blanks included, while true and false are
// compared after trimming. " true " therefore gives true but " yes " gives none.
std::optional<bool> ToBoolean(OptionalText s) {
    if (!s || s->empty()) return std::nullopt;
    std::string lower(*s);
    for (char& c : lower) c = Text::Ascii::ToLower(c);
    if (lower == "yes" || lower == "y" || lower == "1") return true;
    if (lower == "no" || lower == "n" || lower == "0") return false;
    // The platform's boolean parse: the words true and false in any case,
    // white space and trailing NULs around them ignored.
    std::string_view word = *s;
    while (!word.empty() && IsSpace(word.front())) word.remove_prefix(1);
    while (!word.empty() && (IsSpace(word.back()) || word.back() == '\0')) word.remove_suffix(1);
    if (EqualsIgnoreCase(word, "true")) return true;
    if (EqualsIgnoreCase(word, "false")) return false;
    return std::nullopt;
}

// The Integer style allows white space at both ends and a leading sign, but no point, comma or
// exponent, so "1.0" gives none. So does a value outside the result type, such as "32768" here.
std::optional<std::int16_t> ToInt16(OptionalText s) { return ParseInteger<std::int16_t>(s, NumberStyles::Integer); }
std::optional<std::int32_t> ToInt32(OptionalText s) { return ParseInteger<std::int32_t>(s, NumberStyles::Integer); }
std::optional<std::int64_t> ToInt64(OptionalText s) { return ParseInteger<std::int64_t>(s, NumberStyles::Integer); }
std::optional<std::uint16_t> ToUInt16(OptionalText s) { return ParseInteger<std::uint16_t>(s, NumberStyles::Integer); }
std::optional<std::uint32_t> ToUInt32(OptionalText s) { return ParseInteger<std::uint32_t>(s, NumberStyles::Integer); }

std::optional<std::uint32_t> ToUInt32(OptionalText s, NumberStyles style) {
    // Comes before the text is looked at, so a bad style throws even when the text is missing.
    CheckNumberStyles(style);
    return ParseInteger<std::uint32_t>(s, style);
}

std::optional<double> ToDouble(OptionalText s) {
    if (!s) return std::nullopt;
    {
        // These words have no digits, so ScanNumber would refuse them; they are matched first. The
        // sign is applied to infinity and dropped for NaN.
        std::string_view word = Text::Ascii::TrimSpace(*s);
        double sign = 1.0;
        if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
            sign = word.front() == '-' ? -1.0 : 1.0;
            word.remove_prefix(1);
        }
        if (EqualsIgnoreCase(word, "Infinity") || word == "\xE2\x88\x9E") {
            return sign * std::numeric_limits<double>::infinity();
        }
        if (EqualsIgnoreCase(word, "NaN")) return std::numeric_limits<double>::quiet_NaN();
    }
    auto number = ScanNumber(*s, NumberStyles::Float | NumberStyles::AllowThousands);
    if (!number) return std::nullopt;
    // std::from_chars takes no leading plus, blanks or commas, so the scanned parts are written
    // out afresh: "+1,234.5" becomes "1234.5e0" and ".5e3" becomes "0.5e3".
    std::string canonical = number->Negative ? "-" : "";
    canonical += number->IntDigits.empty() ? "0" : number->IntDigits;
    canonical += '.';
    canonical += number->FracDigits.empty() ? "0" : number->FracDigits;
    canonical += 'e';
    canonical += std::to_string(number->Exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as the platform's parse does.
        const auto lead = number->IntDigits.find_first_not_of('0');
        // from_chars does not say in which direction the range was left, so the place of the first
        // nonzero digit decides. "1e400" gives 1 + 400 = 401, thus infinity; "0.001e-400" gives
        // -400 - 2 = -402, thus zero. Such a digit exists, because zero itself is in range.
        const std::int64_t magnitude =
            lead != std::string::npos
                ? static_cast<std::int64_t>(number->IntDigits.size() - lead) + number->Exponent
                : number->Exponent - static_cast<std::int64_t>(number->FracDigits.find_first_not_of('0'));
        const double sign = number->Negative ? -1.0 : 1.0;
        // Multiplying by the sign keeps a negative zero for tiny negative numbers.
        return magnitude > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
    }
    if (ec != std::errc() || end != canonical.data() + canonical.size()) return std::nullopt;
    return value;
}

std::optional<DateTime> ToDateTime(OptionalText s) { return ToDateTime(s, DateTimeStyles::None); }

// Missing text has to be answered here, before the optional is dereferenced for the date parser.
std::optional<DateTime> ToDateTime(OptionalText s, DateTimeStyles styles) {
    if (!s) return std::nullopt;
    return Text::ParseDate(*s, styles);
}

std::optional<DateTime> ToDateTimeExact(OptionalText s, std::string_view format) {
    return ToDateTimeExact(s, format, DateTimeStyles::None);
}

std::optional<DateTime> ToDateTimeExact(OptionalText s, std::string_view format, DateTimeStyles styles) {
    if (!s) return std::nullopt;
    return Text::ParseDateExact(*s, format, styles);
}

// ---- text utilities ----

std::optional<std::string> Truncate(OptionalText source, std::int32_t length) {
    if (!source) return std::nullopt;
    if (source->empty()) return std::string();
    // Widened to a signed type so that a negative length compares as less than any count. Text
    // that fits, and empty text above, return before the length is checked, so a negative length
    // throws only for text that is not empty.
    if (static_cast<std::int64_t>(Varnok::Text::CharacterCount(*source)) <= length) return std::string(*source);
    if (length < 0) throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    return std::string(Varnok::Text::FirstCharacters(*source, static_cast<std::size_t>(length)));
}

std::string NullableTrim(OptionalText s) {
    if (!s) return {};
    return std::string(Detail::TrimWhite(*s));
}

std::string UnescapeCsv(std::string_view s) {
    // A lone quote both starts and ends the text, so it passes this test; the size check after it
    // keeps size - 2 from wrapping below zero.
    if (!s.starts_with(quote) || !s.ends_with(quote)) return std::string(s);
    if (s.size() < 2) throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    // The outer quotes go first, so that they cannot pair up with a quote inside: """a""" has the
    // inner text ""a"" and gives "a" with one quote on each side.
    return ReplaceAll(std::string(s.substr(1, s.size() - 2)), escapedQuote, quote);
}

// Wrapped in a span so that the call picks the range template instead of this overload again.
std::string DelimitStrings(std::initializer_list<std::string_view> strings, std::string_view delimiter) {
    return DelimitStrings(std::span<const std::string_view>(strings.begin(), strings.size()), delimiter);
}

StringChunks Chunk(OptionalText value, std::int32_t chunkSize) {
    // Empty text gives a sequence with no pieces and accepts any chunkSize; the 1 is just a valid
    // placeholder.
    if (!value || value->empty()) return StringChunks(std::string(), 1);
    if (chunkSize <= 0) throw ArgumentOutOfRangeException("chunkSize");
    // The sequence holds its own copy of the text, but its iterators point to the StringChunks
    // object, which must outlive them and stay in place.
    return StringChunks(std::string(*value), static_cast<std::size_t>(chunkSize));
}

std::string StringChunks::iterator::operator*() const { return owner_->text_.substr(offset_, next_ - offset_); }

// Stopping at the text size makes the last step equal to end(): "abcde" in twos visits 0, 2 and 4,
// then 5. The size must be at least 1, or the offset would not move.
std::size_t StringChunks::iterator::Advance(std::size_t offset) const {
    const std::string& text = owner_->text_;
    if (offset >= text.size()) return text.size();
    return offset + Detail::CharacterOffset(std::string_view(text).substr(offset), owner_->chunkSize_);
}

}  // namespace Varnok::StringExtensions
