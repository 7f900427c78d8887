/*
 * Writes and reads dates by pattern, with fixed English names whatever the locale. One-letter
 * patterns are expanded first, then the pattern is cut into field runs and literals that the
 * writing and the reading loop both walk. Reading gathers raw numbers, and a second step fills the
 * gaps, checks ranges and uses the styles to settle UTC or local time. Free-form parsing tries a
 * fixed list of patterns along the same path. Text that does not fit gives no value, whereas
 * undefined or contradictory styles throw.
 */
#include "core/text/DateText.hpp"

#include <array>
#include <chrono>
#include <locale>
#include <vector>

#include <date/date.h>
#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Text {

namespace {

constexpr std::array<std::string_view, 12> MonthNames{"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 12> MonthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first because Build compares the index with date::weekday's c_encoding, where
// Sunday is 0.
constexpr std::array<std::string_view, 7> DayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> DayAbbreviations{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Indexed by 7 - n to convert between n fraction digits and ticks, of which a second has seven
// digits' worth: three digits use 10000.
constexpr std::int64_t Pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, TimeSpan::TicksPerSecond>>;

// The clock reading of a value, whatever its kind.
date::local_seconds Reading(const DateTime& value) {
    // Ticks count from 1 January of year 1. Flooring to whole seconds keeps %S from printing a
    // fraction.
    return date::floor<std::chrono::seconds>(date::local_days{date::year{1} / 1 / 1} + Ticks{value.Ticks()});
}

std::string Written(const char* format, const DateTime& value) {
    return date::format(std::locale::classic(), format, Reading(value));
}

// The local offset of a value that is not UTC.
TimeSpan OffsetOf(const DateTime& value) {
    if (value.Kind() == DateTimeKind::Utc) return {};
    try {
        // A clock showing 14:00 when UTC is 12:00 gives +2 hours, the sign that AppendOffset
        // writes.
        return value - value.ToUniversalTime();
    } catch (const ArgumentOutOfRangeException&) {
        return {};  // at the edges of the calendar there is no UTC reading
    }
}

void AppendOffset(std::string& out, TimeSpan offset, std::size_t count) {
    // The sign is split off before dividing, so that -330 minutes gives "-05:30" rather than a
    // minus in both parts. A zero offset is written with a plus, and one or two letters leave the
    // minutes out, giving "-5" or "-05".
    const std::int64_t minutes = offset.Ticks / TimeSpan::TicksPerMinute;
    const std::int64_t whole = minutes < 0 ? -minutes : minutes;
    out += minutes < 0 ? '-' : '+';
    if (count == 1)
        out += fmt::format("{}", whole / 60);
    else if (count == 2)
        out += fmt::format("{:02}", whole / 60);
    else
        out += fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

// How a one-letter standard pattern reads and writes.
struct StandardPattern {
    std::string_view Pattern;
    // Only ParseDateExact reads this flag. FormatDate does not, so "r" and "u" write the value's
    // own clock reading before GMT or Z, and the caller must pass a UTC value for the text to be
    // true.
    bool Universal = false;           // the text is UTC ("r", "u", "U")
    bool ConvertToUniversal = false;  // the value is shown in UTC ("U")
};

std::optional<StandardPattern> Standard(char c) {
    switch (c) {
        case 'd': return StandardPattern{"MM/dd/yyyy"};
        case 'D': return StandardPattern{"dddd, dd MMMM yyyy"};
        case 'f': return StandardPattern{"dddd, dd MMMM yyyy HH:mm"};
        case 'F': return StandardPattern{"dddd, dd MMMM yyyy HH:mm:ss"};
        case 'g': return StandardPattern{"MM/dd/yyyy HH:mm"};
        case 'G': return StandardPattern{"MM/dd/yyyy HH:mm:ss"};
        case 'm':
        case 'M': return StandardPattern{"MMMM dd"};
        case 'o':
        case 'O': return StandardPattern{"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK"};
        case 'r':
        case 'R': return StandardPattern{"ddd, dd MMM yyyy HH':'mm':'ss 'GMT'", true};
        case 's': return StandardPattern{"yyyy'-'MM'-'dd'T'HH':'mm':'ss"};
        case 't': return StandardPattern{"HH:mm"};
        case 'T': return StandardPattern{"HH:mm:ss"};
        // The quoted Z is a literal that sets no zone while reading, hence the Universal flag.
        case 'u': return StandardPattern{"yyyy'-'MM'-'dd HH':'mm':'ss'Z'", true};
        case 'U': return StandardPattern{"dddd, dd MMMM yyyy HH:mm:ss", true, true};
        case 'y':
        case 'Y': return StandardPattern{"yyyy MMMM"};
        default: return std::nullopt;
    }
}

// A run of one field letter ("yyyy"), or literal text (Field 0).
struct Token {
    // For literals Count stays 0 and only Literal matters; for fields Literal is empty.
    char Field = 0;
    std::size_t Count = 0;
    std::string Literal;
};

// Case matters: M is the month and m the minute. A letter not listed here stands for itself.
constexpr std::string_view FieldLetters = "dMyhHmsfFtzKgZ";

// None for a malformed pattern.
std::optional<std::vector<Token>> Tokenize(std::string_view pattern) {
    std::vector<Token> tokens;
    const std::size_t size = pattern.size();
    for (std::size_t i = 0; i < size;) {
        const char c = pattern[i];
        // Needed because a pattern of one letter is taken as a standard one: "d" is a whole date,
        // "%d" the day number alone.
        if (c == '%') {  // one field letter standing alone
            if (i + 1 >= size || FieldLetters.find(pattern[i + 1]) == std::string_view::npos) return std::nullopt;
            tokens.push_back({pattern[i + 1], 1, {}});
            i += 2;
        } else if (c == '\'' || c == '"') {
            std::string literal;
            std::size_t j = i + 1;
            for (; j < size && pattern[j] != c; ++j) {
                // A backslash inside quotes takes the next character as it is, so an escaped quote
                // does not end the literal.
                if (pattern[j] == '\\' && j + 1 < size) ++j;
                literal += pattern[j];
            }
            if (j >= size) return std::nullopt;
            tokens.push_back({0, 0, std::move(literal)});
            i = j + 1;
        } else if (c == '\\') {
            if (i + 1 >= size) return std::nullopt;
            tokens.push_back({0, 0, std::string(1, pattern[i + 1])});
            i += 2;
        } else if (FieldLetters.find(c) != std::string_view::npos) {
            std::size_t n = 1;
            // K and Z do not form runs; "KK" is two fields.
            if (c != 'K' && c != 'Z')
                while (i + n < size && pattern[i + n] == c) ++n;
            // Longer runs would index Pow10 below zero when the fraction is scaled.
            if ((c == 'f' || c == 'F') && n > 7) return std::nullopt;
            tokens.push_back({c, n, {}});
            i += n;
        } else {
            tokens.push_back({0, 0, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// ---- parsing ----

class Reader {
public:
    // A cursor over the text, which must outlive it. The matching methods move only on success, so
    // a caller can try one alternative after another from the same place.
    explicit Reader(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Match(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool MatchWord(std::string_view word) {
        if (!Ascii::StartsWithIgnoreCase(text_.substr(pos_), word)) return false;
        pos_ += word.size();
        return true;
    }
    std::size_t DigitCount(std::size_t max) const {
        std::size_t n = 0;
        while (n < max && pos_ + n < text_.size() && Ascii::IsDigit(text_[pos_ + n])) ++n;
        return n;
    }
    // Between `min` and `max` decimal digits.
    std::optional<int> Digits(std::size_t min, std::size_t max) {
        // Takes as many digits as there are, up to max, and moves nothing if fewer than min are
        // found. Callers ask for nine at most, which an int can hold.
        const std::size_t n = DigitCount(max);
        if (n < min) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < n; ++i) value = value * 10 + (text_[pos_ + i] - '0');
        pos_ += n;
        return value;
    }
    void SkipWhite() {
        while (!AtEnd() && Ascii::IsSpace(text_[pos_])) ++pos_;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Fields {
    // In the int fields -1 means not given, which SetOnce and Build both rely on.
    int Year = -1;
    int Month = -1;
    int Day = -1;
    int Hour = -1;
    int Minute = -1;
    int Second = -1;
    // Held in ticks, already scaled from the digits read, with 0 also standing for no fraction.
    std::int64_t Fraction = 0;
    int TimeMark = -1;  // 0 AM, 1 PM
    bool Hour12 = false;
    int DayOfWeek = -1;
    bool Zone = false;
    // Keeps a written Z apart from "+00:00": under RoundtripKind only the Z makes the result stay
    // UTC.
    bool ZoneIsZ = false;
    std::int64_t OffsetTicks = 0;
};

template <std::size_t N>
std::optional<int> MatchName(Reader& in, const std::array<std::string_view, N>& names) {
    // No name in these tables begins with another of its own table, so the first match is the only
    // one. The result counts from 0.
    for (std::size_t i = 0; i < N; ++i)
        if (in.MatchWord(names[i])) return static_cast<int>(i);
    return std::nullopt;
}

bool SetOnce(int& field, std::optional<int> value) {
    // A field may appear twice if both readings agree. A failed reading fails here too, which lets
    // callers pass the optional straight in.
    if (!value || (field >= 0 && field != *value)) return false;
    field = *value;
    return true;
}

// [+-]h, [+-]hh or [+-]hh[:]mm.
bool ParseOffset(Reader& in, std::size_t count, Fields& f) {
    const int sign = in.Match('+') ? 1 : in.Match('-') ? -1 : 0;
    if (sign == 0) return false;
    // One letter accepts "+5" and "+05"; longer runs require both hour digits.
    const auto hours = count == 1 ? in.Digits(1, 2) : in.Digits(2, 2);
    std::optional<int> minutes = 0;
    if (count >= 3) {
        in.Match(':');
        minutes = in.Digits(2, 2);
    }
    if (!hours || !minutes || *hours > 14 || *minutes > 59) return false;
    f.Zone = true;
    // The sign covers hours and minutes together, so "-05:30" is minus 330 minutes.
    f.OffsetTicks = sign * (*hours * TimeSpan::TicksPerHour + *minutes * TimeSpan::TicksPerMinute);
    return true;
}

// Matches token by token and returns at the first mismatch, leaving whatever was read so far in
// the fields; a caller must discard them on failure.
bool ParseFields(std::string_view text, const std::vector<Token>& tokens, DateTimeStyles styles, Fields& f) {
    const bool innerWhite = HasStyle(styles, DateTimeStyles::AllowInnerWhite);
    Reader in(text);
    if (HasStyle(styles, DateTimeStyles::AllowLeadingWhite)) in.SkipWhite();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const std::size_t n = t.Count;
        // The first token is left out because white space before it is a matter for
        // AllowLeadingWhite alone.
        if (innerWhite && k != 0) in.SkipWhite();
        switch (t.Field) {
            case 0:
                if (t.Literal == "GMT") {
                    if (!in.MatchWord("GMT")) return false;
                    // With OffsetTicks still 0 the reading counts as UTC.
                    f.Zone = true;
                } else if (t.Literal == "." && !in.Match('.')) {
                    // A dot before optional fraction digits is optional with them.
                    if (k + 1 >= tokens.size() || tokens[k + 1].Field != 'F') return false;
                    // Steps over the fraction field along with its missing dot, so "12:30:15" fits
                    // "H:m:s.FFFFFFF", and digits that follow without a dot are not taken for a
                    // fraction.
                    ++k;
                } else if (t.Literal != ".") {
                    for (const char c : t.Literal) {
                        // With inner white space allowed, a blank in the pattern matches any
                        // amount of it, even none.
                        if (innerWhite && Ascii::IsSpace(c))
                            in.SkipWhite();
                        else if (!in.Match(c))
                            return false;
                    }
                }
                break;
            case 'd':
                // One or two letters read the day of the month, "dd" insisting on both digits.
                // Three or more read a weekday name, which is only stored here and compared with
                // the date in Build.
                if (!(n <= 2   ? SetOnce(f.Day, in.Digits(n, 2))
                      : n == 3 ? SetOnce(f.DayOfWeek, MatchName(in, DayAbbreviations))
                               : SetOnce(f.DayOfWeek, MatchName(in, DayNames))))
                    return false;
                break;
            case 'M': {
                auto month = n <= 2 ? in.Digits(n, 2) : MatchName(in, n == 3 ? MonthAbbreviations : MonthNames);
                // MatchName counts from 0 but months count from 1.
                if (month && n > 2) ++*month;
                if (!SetOnce(f.Month, month)) return false;
                break;
            }
            case 'y': {
                const std::size_t digits = n == 1 ? in.DigitCount(2) : n;
                if (digits > 9) return false;  // no calendar year has that many digits
                // When "y" finds no digit, the minimum of 1 exceeds the maximum of 0 and the
                // reading fails.
                auto year = in.Digits(std::max<std::size_t>(digits, 1), digits);
                // Two-digit years fall in 1930..2029.
                if (year && n <= 2) *year += *year > 29 ? 1900 : 2000;
                if (!SetOnce(f.Year, year)) return false;
                break;
            }
            case 'h':
            case 'H':
                if (!SetOnce(f.Hour, in.Digits(n >= 2 ? 2 : 1, 2))) return false;
                // Only noted here, since the AM or PM mark may come later in the text; Build
                // converts the hour.
                if (t.Field == 'h') f.Hour12 = true;
                break;
            case 'm':
            case 's':
                if (!SetOnce(t.Field == 'm' ? f.Minute : f.Second, in.Digits(n >= 2 ? 2 : 1, 2))) return false;
                break;
            case 'f':
            case 'F': {
                const std::size_t digits = in.DigitCount(n);
                // "fff" demands exactly three digits, while "FFF" takes up to three, or none.
                if (t.Field == 'f' && digits != n) return false;
                // "250" becomes 250 x 10000 = 2,500,000 ticks, a quarter of a second.
                f.Fraction = digits == 0 ? 0 : *in.Digits(digits, digits) * Pow10[7 - digits];
                break;
            }
            case 't': {
                const bool am = n == 1 ? (in.Match('A') || in.Match('a')) : in.MatchWord("AM");
                const bool pm = !am && (n == 1 ? (in.Match('P') || in.Match('p')) : in.MatchWord("PM"));
                if (!(am || pm) || !SetOnce(f.TimeMark, pm ? 1 : 0)) return false;
                break;
            }
            case 'z':
                if (!ParseOffset(in, n, f)) return false;
                break;
            case 'K':
            case 'Z':
                // Z accepts only the letter itself. K also takes an offset or nothing at all; with
                // nothing no zone is set, and the styles decide in Build.
                if (in.Match('Z')) {
                    f.Zone = f.ZoneIsZ = true;
                } else if (t.Field == 'Z' || ((in.Peek() == '+' || in.Peek() == '-') && !ParseOffset(in, 3, f))) {
                    return false;
                }
                break;
            case 'g':
                if (!in.MatchWord("A.D.") && !in.MatchWord("AD")) return false;
                break;
        }
    }
    if (HasStyle(styles, DateTimeStyles::AllowTrailingWhite)) in.SkipWhite();
    // Text left over is a mismatch, which keeps a date-only pattern from accepting a date followed
    // by a time.
    return in.AtEnd();
}

// Takes its own copy of the fields, fills what the text left out and returns none for an
// impossible date or time.
std::optional<DateTime> Build(Fields f, DateTimeStyles styles) {
    // Worked out before the year is filled in. A time alone gets today's date, but a month or day
    // without a year gets the current year, and a part still absent becomes 1.
    const bool noDate = f.Year < 0 && f.Month < 0 && f.Day < 0;
    if (f.Year < 0) {
        // With this style the missing date comes from 1 January of year 1 instead of today.
        const bool none = HasStyle(styles, DateTimeStyles::NoCurrentDateDefault);
        const DateTime today = none ? DateTime(1, 1, 1) : DateTime::Now();
        f.Year = today.Year();
        if (noDate) {
            f.Month = today.Month();
            f.Day = today.Day();
        }
    }
    if (f.Month < 0) f.Month = 1;
    if (f.Day < 0) f.Day = 1;
    if (f.Hour < 0) f.Hour = 0;
    if (f.Minute < 0) f.Minute = 0;
    if (f.Second < 0) f.Second = 0;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Without a mark the hour is kept as
    // read, though above 12 it fails.
    if (f.Hour12) {
        if (f.Hour > 12) return std::nullopt;
        if (f.TimeMark == 0 && f.Hour == 12) f.Hour = 0;
        if (f.TimeMark == 1 && f.Hour < 12) f.Hour += 12;
    } else if (f.TimeMark >= 0 && (f.TimeMark == 1) != (f.Hour >= 12)) {
        return std::nullopt;  // a 24-hour reading that its mark contradicts
    }
    const date::year_month_day ymd{date::year{f.Year}, date::month{static_cast<unsigned>(f.Month)},
                                   date::day{static_cast<unsigned>(f.Day)}};
    // The year is tested as an int because date::year cannot hold nine digits and would accept 0
    // or 10000. The ok() test refuses days such as 30 February.
    if (f.Year < 1 || f.Year > 9999 || !ymd.ok() || f.Hour > 23 || f.Minute > 59 || f.Second > 59) return std::nullopt;
    // A weekday in the text must agree with the date: "Mon, 2 Jan 2024" fails, as that day was a
    // Tuesday.
    if (f.DayOfWeek >= 0 && date::weekday{date::sys_days{ymd}}.c_encoding() != static_cast<unsigned>(f.DayOfWeek))
        return std::nullopt;
    try {
        const DateTime clock = DateTime(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second).AddTicks(f.Fraction);
        const bool adjust = HasStyle(styles, DateTimeStyles::AdjustToUniversal);
        if (f.Zone) {
            // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00 UTC. A zone in the
            // text outranks the Assume styles, which are looked at only without one.
            const DateTime utc(clock.Ticks() - f.OffsetTicks, DateTimeKind::Utc);
            if (adjust || (f.ZoneIsZ && HasStyle(styles, DateTimeStyles::RoundtripKind))) return utc;
            return utc.ToLocalTime();
        }
        if (HasStyle(styles, DateTimeStyles::AssumeUniversal)) {
            const DateTime utc = DateTime::SpecifyKind(clock, DateTimeKind::Utc);
            return adjust ? utc : utc.ToLocalTime();
        }
        if (HasStyle(styles, DateTimeStyles::AssumeLocal)) {
            const DateTime local = DateTime::SpecifyKind(clock, DateTimeKind::Local);
            return adjust ? local.ToUniversalTime() : local;
        }
        // With neither a zone nor an Assume style the reading is returned unconverted, and
        // AdjustToUniversal has no effect.
        return clock;
    } catch (const ArgumentOutOfRangeException&) {
        return std::nullopt;  // the instant falls outside the calendar
    }
}

// Called before any text is read, so a bad combination throws even for text that would not parse.
void CheckStyles(DateTimeStyles styles) {
    const auto bits = static_cast<std::int32_t>(styles);
    if ((bits & ~0xFF) != 0) throw ArgumentException("An undefined DateTimeStyles value is being used.", "styles");
    if (HasStyle(styles, DateTimeStyles::AssumeLocal) && HasStyle(styles, DateTimeStyles::AssumeUniversal)) {
        throw ArgumentException("The DateTimeStyles values AssumeLocal and AssumeUniversal cannot be used together.",
                                "styles");
    }
    if (HasStyle(styles, DateTimeStyles::RoundtripKind) &&
        (HasStyle(styles, DateTimeStyles::AssumeLocal) || HasStyle(styles, DateTimeStyles::AssumeUniversal) ||
         HasStyle(styles, DateTimeStyles::AdjustToUniversal))) {
        throw ArgumentException(
            "The DateTimeStyles value RoundtripKind cannot be used with the values AssumeLocal, AssumeUniversal or "
            "AdjustToUniversal.",
            "styles");
    }
}

}  // namespace

std::string GeneralDateText(const DateTime& value) { return Written("%m/%d/%Y %H:%M:%S", value); }

std::string RoundTripDateText(const DateTime& value) {
    std::string text = Written("%Y-%m-%dT%H:%M:%S", value);
    // A fraction of 2,500,000 ticks is written ".2500000" and cut to ".25". Leaving out zero
    // fractions ensures that the trimming stops at a digit and not at the dot.
    if (const std::int64_t fraction = value.Ticks() % TimeSpan::TicksPerSecond; fraction != 0) {
        text += fmt::format(".{:07}", fraction);
        text.erase(text.find_last_not_of('0') + 1);
    }
    if (value.Kind() == DateTimeKind::Utc)
        text += 'Z';
    else if (value.Kind() == DateTimeKind::Local)
        AppendOffset(text, OffsetOf(value), 3);
    return text;
}

// This form keeps all seven fraction digits, where RoundTripDateText trims trailing zeros.
std::string FullRoundTripDateText(const DateTime& value) { return FormatDate(value, "o"); }

std::string DayText(const DateTime& value) { return FormatDate(value, "yyyy-MM-dd"); }

std::string DayAndTimeText(const DateTime& value) { return FormatDate(value, "yyyy-MM-dd HH:mm:ss"); }

std::string FormatDate(const DateTime& value, std::string_view pattern) {
    if (pattern.empty()) pattern = "G";
    DateTime shown = value;
    if (pattern.size() == 1) {
        const auto standard = Standard(pattern[0]);
        if (!standard) throw FormatException();
        if (standard->ConvertToUniversal) shown = value.ToUniversalTime();
        pattern = standard->Pattern;
    }
    const auto tokens = Tokenize(pattern);
    if (!tokens) throw FormatException();
    std::string out;
    const auto pad = [&out](std::int64_t number, std::size_t width) {
        // The width is a minimum, so longer numbers are written whole.
        fmt::format_to(std::back_inserter(out), "{:0{}}", number, width);
    };
    for (const Token& t : *tokens) {
        const std::size_t n = t.Count;
        switch (t.Field) {
            case 0: out += t.Literal; break;
            case 'd':
                if (n <= 2)
                    pad(shown.Day(), n);
                else
                    out += (n == 3 ? DayAbbreviations : DayNames)[static_cast<std::size_t>(shown.DayOfWeek())];
                break;
            case 'M':
                if (n <= 2)
                    pad(shown.Month(), n);
                else
                    out += (n == 3 ? MonthAbbreviations : MonthNames)[static_cast<std::size_t>(shown.Month() - 1)];
                break;
            // One or two letters keep the last two digits: 2005 gives "5" for "y" and "05" for
            // "yy".
            case 'y': pad(n <= 2 ? shown.Year() % 100 : shown.Year(), n); break;
            // Midnight and noon both show as 12, and 13 shows as 1. Runs longer than two letters
            // write like two.
            case 'h': pad(shown.Hour() % 12 == 0 ? 12 : shown.Hour() % 12, std::min<std::size_t>(n, 2)); break;
            case 'H': pad(shown.Hour(), std::min<std::size_t>(n, 2)); break;
            case 'm': pad(shown.Minute(), std::min<std::size_t>(n, 2)); break;
            case 's': pad(shown.Second(), std::min<std::size_t>(n, 2)); break;
            case 'f':
            case 'F': {
                // The fraction is cut, not rounded: 9,999,999 ticks with "f" gives 9.
                std::string digits =
                    fmt::format("{:0{}}", (shown.Ticks() % TimeSpan::TicksPerSecond) / Pow10[7 - n], n);
                if (t.Field == 'F') {
                    // When all digits are zero the search finds nothing, and its result plus 1
                    // wraps to 0, which erases the whole text.
                    digits.erase(digits.find_last_not_of('0') + 1);
                    // An empty fraction takes its separating dot with it.
                    if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += digits;
                break;
            }
            case 't': out += std::string_view(shown.Hour() < 12 ? "AM" : "PM").substr(0, n == 1 ? 1 : 2); break;
            case 'z': AppendOffset(out, OffsetOf(shown), n); break;
            case 'K':
                // A value of unspecified kind writes nothing for K, which ParseFields accepts in
                // turn.
                if (shown.Kind() == DateTimeKind::Utc)
                    out += 'Z';
                else if (shown.Kind() == DateTimeKind::Local)
                    AppendOffset(out, OffsetOf(shown), 3);
                break;
            case 'g': out += "A.D."; break;
            case 'Z': out += 'Z'; break;
        }
    }
    return out;
}

std::optional<DateTime> ParseDateExact(std::string_view text, std::string_view pattern, DateTimeStyles styles) {
    CheckStyles(styles);
    bool universal = false;
    if (pattern.size() == 1) {
        const auto standard = Standard(pattern[0]);
        if (!standard) return std::nullopt;
        pattern = standard->Pattern;
        universal = standard->Universal;
        if (standard->ConvertToUniversal) styles = styles | DateTimeStyles::AdjustToUniversal;
    }
    const auto tokens = Tokenize(pattern);
    Fields fields;
    // An empty pattern is refused here, since without tokens it would match an empty text and
    // yield today's date.
    if (pattern.empty() || !tokens || !ParseFields(text, *tokens, styles, fields)) return std::nullopt;
    fields.Zone = fields.Zone || universal;
    return Build(fields, styles);
}

std::optional<DateTime> ParseDate(std::string_view text, DateTimeStyles styles) {
    CheckStyles(styles);
    // Tried in order. Slashed dates that do not begin with the year are read month first, so
    // "3/4/2024" is 4 March.
    static constexpr std::string_view patterns[] = {
        "yyyy-M-d'T'H:m:s.FFFFFFFK",
        "yyyy-M-d'T'H:mK",
        "yyyy-M-d H:m:s.FFFFFFFK",
        "yyyy-M-d H:mK",
        "yyyy-M-d",
        "M/d/yyyy h:m:s.FFFFFFF tt",
        "M/d/yyyy h:m tt",
        "M/d/yyyy H:m:s.FFFFFFFK",
        "M/d/yyyy H:mK",
        "M/d/yyyy",
        "yyyy/M/d H:m:s.FFFFFFFK",
        "yyyy/M/d H:mK",
        "yyyy/M/d",
        "ddd, d MMM yyyy H:m:s 'GMT'",
        "d MMMM yyyy H:m:s.FFFFFFF",
        "d MMMM yyyy",
        "d MMM yyyy H:m:s.FFFFFFF",
        "d MMM yyyy",
        "MMMM d, yyyy H:m:s.FFFFFFF",
        "MMMM d, yyyy",
        "MMM d, yyyy H:m:s.FFFFFFF",
        "MMM d, yyyy",
    };
    const DateTimeStyles lenient = styles | DateTimeStyles::AllowWhiteSpaces;
    for (const auto pattern : patterns) {
        // Fresh for each pattern, because values left by a failed attempt would make SetOnce
        // refuse the next.
        Fields fields;
        // The first pattern whose shape fits decides: "2024-02-30" fits "yyyy-M-d", Build refuses
        // it, and no later pattern is tried. Tokenize is dereferenced unchecked, so a pattern
        // added to the list must be well formed.
        if (ParseFields(text, *Tokenize(pattern), lenient, fields)) return Build(fields, styles);
    }
    return std::nullopt;
}

}  // namespace Varnok::Text
