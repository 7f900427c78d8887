#pragma once
// Date-time text in the invariant culture: the platform's custom format
// specifiers (yyyy, MM, dd, HH, mm, ss, fff, tt, zzz, K, quoted literals, ...)
// and its one-letter standard formats (d, D, f, F, g, G, M, o, R, s, t, T, u,
// U, Y), for formatting and for exact parsing, plus a lenient parse of the
// common written forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"

namespace Varnok {

enum class DateTimeStyles : std::int32_t {
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowInnerWhite = 4,
    AllowWhiteSpaces = 7,
    NoCurrentDateDefault = 8,
    AdjustToUniversal = 16,
    AssumeLocal = 32,
    AssumeUniversal = 64,
    RoundtripKind = 128,
};

constexpr DateTimeStyles operator|(DateTimeStyles a, DateTimeStyles b) {
    return static_cast<DateTimeStyles>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool HasStyle(DateTimeStyles styles, DateTimeStyles flag) {
    return (static_cast<std::int32_t>(styles) & static_cast<std::int32_t>(flag)) != 0;
}

}  // namespace Varnok

namespace Varnok::Text::DateTimeFormat {

// `value` written with `format` (an empty format is "G"). Fails with a
// format error on a malformed format.
std::string Format(const DateTime& value, std::string_view format);

// `text` read exactly as `format` describes it; none when it does not match,
// names no valid date-time or the format is malformed. Fails with an argument
// error ("styles") only on a contradictory combination of styles.
std::optional<DateTime> ParseExact(std::string_view text, std::string_view format,
                                   DateTimeStyles styles = DateTimeStyles::None);

// `text` in one of the usual written forms: ISO 8601 ("2020-05-01",
// "2020-05-01T10:30:15.25Z", "2020-05-01 10:30:15+02:00"), the invariant
// culture's "05/01/2020 10:30:15" or "5/1/2020 10:30 AM", "2020/05/01",
// "01 May 2020", "May 1, 2020" and RFC 1123; white space around it is ignored.
std::optional<DateTime> Parse(std::string_view text, DateTimeStyles styles = DateTimeStyles::None);

}  // namespace Varnok::Text::DateTimeFormat
