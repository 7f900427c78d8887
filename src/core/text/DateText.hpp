#pragma once
// Date-time text in the invariant culture, whatever the process locale: the
// fixed forms the system writes, and the platform's custom patterns (yyyy,
// MM, dd, HH, hh, mm, ss, fff, FFF, tt, zzz, K, quoted literals, ...) and
// one-letter standard patterns (o, s, u, G, ...) for the texts whose pattern
// is known only at run time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"

namespace Varnok {

VARNOK_FLAGS_ENUM(DateTimeStyles, std::int32_t,
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowInnerWhite = 4,
    AllowWhiteSpaces = 7,
    NoCurrentDateDefault = 8,
    AdjustToUniversal = 16,
    AssumeLocal = 32,
    AssumeUniversal = 64,
    RoundtripKind = 128);

constexpr DateTimeStyles operator|(DateTimeStyles a, DateTimeStyles b) { return EnumText::Union(a, b); }
constexpr bool HasStyle(DateTimeStyles styles, DateTimeStyles flag) { return EnumText::HasAny(styles, flag); }

}  // namespace Varnok

namespace Varnok::Text {

// "MM/dd/yyyy HH:mm:ss", the invariant general date and time.
std::string GeneralDateText(const DateTime& value);
// "yyyy-MM-ddTHH:mm:ss", then the fraction of a second with its trailing zeros
// dropped (no dot when none is left), then "Z" for UTC or the local offset
// "+hh:mm" for local time: the round-trip form with nothing superfluous.
std::string RoundTripDateText(const DateTime& value);
// "yyyy-MM-ddTHH:mm:ss.fffffff" (all seven digits), then "Z" for UTC, the local
// offset "+hh:mm" for local time and nothing for an unspecified kind: the
// standard round-trip pattern "o".
std::string FullRoundTripDateText(const DateTime& value);
// "yyyy-MM-dd".
std::string DayText(const DateTime& value);
// "yyyy-MM-dd HH:mm:ss".
std::string DayAndTimeText(const DateTime& value);

// `value` written with a run-time `pattern` (empty: "G"). Fails with
// FormatException on a malformed pattern.
std::string FormatDate(const DateTime& value, std::string_view pattern);

// `text` read exactly as `pattern` describes it; none when it does not match,
// names no valid date-time or the pattern is malformed. "HH" is the 24-hour
// clock even beside "tt", whose mark must then agree with it. Fails with an
// argument error ("styles") only on a contradictory combination of styles.
std::optional<DateTime> ParseDateExact(std::string_view text, std::string_view pattern,
                                       DateTimeStyles styles = DateTimeStyles::None);

// `text` in one of the usual written forms: ISO 8601 ("2020-05-01",
// "2020-05-01T10:30:15.25Z", "2020-05-01 10:30:15+02:00"), the invariant
// culture's "05/01/2020 10:30:15" or "5/1/2020 10:30 AM", "2020/05/01",
// "01 May 2020", "May 1, 2020" and RFC 1123; white space around it is ignored.
std::optional<DateTime> ParseDate(std::string_view text, DateTimeStyles styles = DateTimeStyles::None);

}  // namespace Varnok::Text
