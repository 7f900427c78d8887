/*
 * Supplies the text comparison, trimming and number reading behind the enumeration parsing
 * templates. Both number parsers first strip one sign with TakeSign, then have Digits read the
 * rest as an unsigned magnitude, and finally check that sign and magnitude fit the result type.
 */
#include "core/EnumNames.hpp"

#include <charconv>
#include <limits>

#include "core/text/Ascii.hpp"

namespace Varnok::EnumText {

namespace {

// Removes a leading sign; whether it was a minus.
bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

// The whole of text as decimal digits.
std::optional<std::uint64_t> Digits(std::string_view text) {
    // A second sign, as in "+-5", is refused here.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow sets ec; trailing text, as in "12x", leaves end short of the end.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool NameEquals(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? Text::Ascii::EqualsIgnoreCase(a, b) : a == b;
}

std::string_view Trim(std::string_view text) { return Text::Ascii::TrimSpace(text); }

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    const bool negative = TakeSign(text);
    const auto value = Digits(text);
    // "-0" reads as 0, but "-1" gives none.
    if (!value || (negative && *value != 0)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseSigned(std::string_view text) {
    const bool negative = TakeSign(text);
    const auto magnitude = Digits(text);
    if (!magnitude) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (*magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > maxPositive + 1) return std::nullopt;
    // The magnitude 9223372036854775808 has no positive 64-bit signed form to negate, so the
    // minimum is returned directly.
    if (*magnitude == maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(*magnitude);
}

}  // namespace Varnok::EnumText
