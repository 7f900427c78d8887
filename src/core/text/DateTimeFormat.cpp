/*
 * Turns date-times into text and back by walking a pattern one specifier at a time, with English
 * names and ASCII digits whatever the locale. Format and ParseExact first swap a one-letter
 * pattern for its long form through Standard. Writing then takes a single pass in FormatCustom.
 * Reading takes two: ParseFields only collects raw numbers into a Fields, and Build fills the
 * gaps, checks the ranges and settles the kind. Parse runs the same two steps over a fixed list of
 * patterns. When writing, a malformed pattern throws; when reading, it gives none like a mismatch,
 * and only contradictory styles throw.
 */
#include "core/text/DateTimeFormat.hpp"

#include <array>
#include <functional>
#include <string>

#include "core/Exceptions.hpp"

namespace Varnok::Text::DateTimeFormat {

namespace {

// Indexed by month number minus one, in both directions: MatchName returns the index and the
// parser adds one again.
constexpr std::array<std::string_view, 12> MonthNames{"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 12> MonthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday must stay at index 0, because DayOfWeek() indexes this table when writing and is compared
// with the matched index in Build.
constexpr std::array<std::string_view, 7> DayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> DayAbbreviations{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Scales fractions between their written digits and ticks, seven digits being full resolution. The
// largest index is 7, so runs of more than seven f or F are refused before any lookup.
constexpr std::int64_t Pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// How a one-letter standard format reads and writes.
struct StandardFormat {
    // Views a string literal, so it stays valid after the StandardFormat that carried it is gone;
    // ParseExact relies on that when it keeps the pattern past the lookup.
    std::string_view Pattern;
    // Only reading uses this flag: ParseExact marks the fields as zoned at offset zero. Writing
    // with "r" or "u" prints the clock of the value as it stands.
    bool Universal = false;           // the text is UTC ("r", "u", "U")
    bool ConvertToUniversal = false;  // the value is shown in UTC ("U")
};

// Letters outside this table give none, even those that are custom specifiers. A lone "H" is
// therefore not a pattern, while "%H" is; likewise "d" is the short date and "%d" the day of the
// month.
std::optional<StandardFormat> Standard(char c) {
    switch (c) {
        case 'd': return StandardFormat{"MM/dd/yyyy"};
        case 'D': return StandardFormat{"dddd, dd MMMM yyyy"};
        case 'f': return StandardFormat{"dddd, dd MMMM yyyy HH:mm"};
        case 'F': return StandardFormat{"dddd, dd MMMM yyyy HH:mm:ss"};
        case 'g': return StandardFormat{"MM/dd/yyyy HH:mm"};
        case 'G': return StandardFormat{"MM/dd/yyyy HH:mm:ss"};
        case 'm':
        case 'M': return StandardFormat{"MMMM dd"};
        case 'o':
        case 'O': return StandardFormat{"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK"};
        case 'r':
        // The quotes around GMT matter twice: bare, its M would be read as a month, and
        // ParseFields recognises the quoted literal as a zone mark.
        case 'R': return StandardFormat{"ddd, dd MMM yyyy HH':'mm':'ss 'GMT'", true};
        case 's': return StandardFormat{"yyyy'-'MM'-'dd'T'HH':'mm':'ss"};
        case 't': return StandardFormat{"HH:mm"};
        case 'T': return StandardFormat{"HH:mm:ss"};
        case 'u': return StandardFormat{"yyyy'-'MM'-'dd HH':'mm':'ss'Z'", true};
        case 'U': return StandardFormat{"dddd, dd MMMM yyyy HH:mm:ss", true, true};
        case 'y':
        case 'Y': return StandardFormat{"yyyy MMMM"};
        default: return std::nullopt;
    }
}

// Length of the run of equal characters starting at `at`, which must lie inside the format. The
// result is at least 1, so a caller that steps by it moves forward.
std::size_t RepeatCount(std::string_view format, std::size_t at) {
    std::size_t n = 1;
    while (at + n < format.size() && format[at + n] == format[at]) ++n;
    return n;
}

// The width is a minimum: 7 at width 2 gives "07", but 2020 at width 3 stays "2020". Values must
// not be negative, since the zeros would land before the sign.
void AppendPadded(std::string& out, std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

// The local offset of a value that is not UTC.
TimeSpan OffsetOf(const DateTime& value) {
    if (value.Kind() == DateTimeKind::Utc) return {};
    try {
        // Local clock minus UTC clock, so zones ahead of UTC come out positive: 10:30 local
        // against 08:30 UTC gives +2 hours.
        return value - value.ToUniversalTime();
    } catch (const ArgumentOutOfRangeException&) {
        return {};  // at the edges of the calendar there is no UTC reading
    }
}

// One z writes bare hours, two pad them, three or more add the minutes: -330 minutes becomes "-5",
// "-05" or "-05:30".
void AppendOffset(std::string& out, TimeSpan offset, std::size_t len) {
    std::int64_t minutes = offset.Ticks / TimeSpan::TicksPerMinute;
    out += minutes < 0 ? '-' : '+';
    // The sign is already written, so division and remainder work on the magnitude; otherwise the
    // minutes part would be negative as well.
    if (minutes < 0) minutes = -minutes;
    if (len == 1) {
        out += std::to_string(minutes / 60);
    } else {
        AppendPadded(out, minutes / 60, 2);
        if (len >= 3) {
            out += ':';
            AppendPadded(out, minutes % 60, 2);
        }
    }
}

// Reads a quoted literal starting at the quote; a backslash inside escapes
// the next character. Returns the position after the closing quote.
std::optional<std::size_t> QuotedLiteral(std::string_view format, std::size_t at, std::string& literal) {
    // The literal ends at the same kind of quote that opened it, so the other kind may stand
    // inside unescaped. For 'T' at position 0 the result is 3; the characters are appended to
    // `literal` even when the closing quote turns out to be missing.
    const char quote = format[at];
    std::size_t i = at + 1;
    while (i < format.size() && format[i] != quote) {
        if (format[i] == '\\' && i + 1 < format.size()) ++i;
        literal += format[i++];
    }
    if (i >= format.size()) return std::nullopt;
    return i + 1;
}

// Each turn reads one specifier, or one literal character, and sets `next` to where the following
// one starts. Cases that do not use the whole run, such as separators and quotes, must override
// the default `next`, or repeated characters would be swallowed.
std::string FormatCustom(const DateTime& value, std::string_view format) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        std::size_t len = RepeatCount(format, i);
        std::size_t next = i + len;
        if (ch == '%') {
            // A single custom specifier standing alone.
            if (i + 1 >= format.size() || format[i + 1] == '%') throw FormatException();
            // The percent sign takes just one character with it, whatever follows: "%dd" is a
            // one-letter day followed by a separate one-letter day, not a two-digit day.
            ch = format[i + 1];
            len = 1;
            next = i + 2;
        }
        switch (ch) {
            case 'g': out += "A.D."; break;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            case 'h': AppendPadded(out, value.Hour() % 12 == 0 ? 12 : value.Hour() % 12, len >= 2 ? 2 : 1); break;
            case 'H': AppendPadded(out, value.Hour(), len >= 2 ? 2 : 1); break;
            case 'm': AppendPadded(out, value.Minute(), len >= 2 ? 2 : 1); break;
            case 's': AppendPadded(out, value.Second(), len >= 2 ? 2 : 1); break;
            case 'f':
            case 'F': {
                if (len > 7) throw FormatException();
                // Cuts the fraction to `len` digits without rounding. A quarter second is 2500000
                // ticks; with fff it is divided by 10000 to give 250, which FFF then trims to
                // "25".
                const std::int64_t digits = (value.Ticks() % TimeSpan::TicksPerSecond) / Pow10[7 - len];
                std::string text;
                AppendPadded(text, digits, len);
                if (ch == 'F') {
                    while (!text.empty() && text.back() == '0') text.pop_back();
                    // An empty fraction takes its separating dot with it.
                    if (text.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += text;
                break;
            }
            case 't': out += len == 1 ? (value.Hour() < 12 ? "A" : "P") : (value.Hour() < 12 ? "AM" : "PM"); break;
            case 'd':
                if (len <= 2) {
                    AppendPadded(out, value.Day(), len);
                } else {
                    out += (len == 3 ? DayAbbreviations : DayNames)[static_cast<std::size_t>(value.DayOfWeek())];
                }
                break;
            case 'M':
                if (len <= 2) {
                    AppendPadded(out, value.Month(), len);
                } else {
                    out += (len == 3 ? MonthAbbreviations : MonthNames)[static_cast<std::size_t>(value.Month() - 1)];
                }
                break;
            case 'y':
                if (len <= 2) {
                    // Short years keep only the last two digits, so 2005 is "05" with yy and "5"
                    // with y. Longer runs write the whole year, padded: 987 is "0987" with yyyy.
                    AppendPadded(out, value.Year() % 100, len);
                } else {
                    AppendPadded(out, value.Year(), len);
                }
                break;
            case 'z': AppendOffset(out, OffsetOf(value), len); break;
            case 'K':
                if (value.Kind() == DateTimeKind::Utc) {
                    out += 'Z';
                } else if (value.Kind() == DateTimeKind::Local) {
                    AppendOffset(out, OffsetOf(value), 3);
                }
                len = 1;
                next = i + 1;
                break;
            case ':':
            case '/':
                out += ch;
                next = (format[i] == '%') ? i + 2 : i + 1;
                break;
            case '\'':
            case '"': {
                auto end = QuotedLiteral(format, (format[i] == '%') ? i + 1 : i, out);
                if (!end) throw FormatException();
                next = *end;
                break;
            }
            case '\\':
                // A backslash writes the next character as it is. It cannot itself be the
                // specifier after a percent sign.
                if (next == i + 2 && format[i] == '%') throw FormatException();
                if (i + 1 >= format.size()) throw FormatException();
                out += format[i + 1];
                next = i + 2;
                break;
            default:
                out += ch;
                next = (format[i] == '%') ? i + 2 : i + 1;
                break;
        }
        i = next;
    }
    return out;
}

// ---- parsing ----

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Folds ASCII letters only, so name matching does not depend on the process locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A cursor over the text being parsed. A failed Match, MatchWord or Digits leaves the position
// where it was, which lets callers try alternatives in turn, such as AM then PM. The position
// never passes the end, so the subtraction in MatchWord cannot wrap.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The end of the text reads as a NUL character, the same as a real NUL in it, so use this only
    // to compare with other characters.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Match(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool MatchWord(std::string_view word, bool ignoreCase) {
        if (text_.size() - pos_ < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char a = text_[pos_ + i];
            if (ignoreCase ? Lower(a) != Lower(word[i]) : a != word[i]) return false;
        }
        pos_ += word.size();
        return true;
    }
    // Between `min` and `max` decimal digits.
    std::optional<int> Digits(std::size_t min, std::size_t max) {
        std::size_t n = 0;
        int value = 0;
        while (n < max && pos_ + n < text_.size() && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9') {
            value = value * 10 + (text_[pos_ + n] - '0');
            ++n;
        }
        if (n < min) return std::nullopt;
        pos_ += n;
        return value;
    }
    // Counts digits without consuming them, for specifiers whose width depends on the text.
    std::size_t DigitCount(std::size_t max) const {
        std::size_t n = 0;
        while (n < max && pos_ + n < text_.size() && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9') ++n;
        return n;
    }
    void SkipWhite() {
        while (!AtEnd() && IsWhite(text_[pos_])) ++pos_;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// What the text said, before any defaults or range checks. In the int fields -1 means absent,
// because 0 is a real value for an hour, for Sunday and for AM.
struct Fields {
    int Year = -1;
    int Month = -1;
    int Day = -1;
    int Hour = -1;
    int Minute = -1;
    int Second = -1;
    std::int64_t Fraction = 0;
    int TimeMark = -1;  // 0 AM, 1 PM
    bool Hour12 = false;
    int DayOfWeek = -1;
    // Set when the text or its pattern fixes the offset from UTC. In Build it outranks AssumeLocal
    // and AssumeUniversal.
    bool Zone = false;
    // Kept apart from Zone because RoundtripKind keeps the result in UTC only for a Z read by the
    // K or Z specifier; a numeric offset still becomes local time.
    bool ZoneIsZ = false;
    // Positive ahead of UTC; Build subtracts it from the written clock.
    std::int64_t OffsetTicks = 0;
};

// Matches without regard to case and returns the index in the table. The first hit is enough, as
// no name is the beginning of another in the same table.
template <std::size_t N>
std::optional<int> MatchName(Reader& in, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (in.MatchWord(names[i], true)) return static_cast<int>(i);
    }
    return std::nullopt;
}

// A pattern may name the same field twice, but both readings must agree: "05 May" under "MM MMM"
// passes, "06 May" fails. Values must not be negative, since those mean unset.
bool SetOnce(int& field, int value) {
    if (field >= 0 && field != value) return false;
    field = value;
    return true;
}

// [+-]h, [+-]hh or [+-]hh[:]mm.
bool ParseOffset(Reader& in, std::size_t len, Fields& f) {
    int sign;
    if (in.Match('+')) {
        sign = 1;
    } else if (in.Match('-')) {
        sign = -1;
    } else {
        return false;
    }
    auto hours = len == 1 ? in.Digits(1, 2) : in.Digits(2, 2);
    if (!hours) return false;
    int minutes = 0;
    if (len >= 3) {
        // The colon is optional, so "+0530" and "+05:30" read the same.
        in.Match(':');
        auto m = in.Digits(2, 2);
        if (!m) return false;
        minutes = *m;
    }
    if (*hours > 14 || minutes > 59) return false;
    f.Zone = true;
    // The sign covers hours and minutes together: "-05:30" is minus 330 minutes, not minus 5 hours
    // plus 30 minutes.
    f.OffsetTicks = sign * (*hours * TimeSpan::TicksPerHour + minutes * TimeSpan::TicksPerMinute);
    return true;
}

// Walks the pattern as FormatCustom does, but consumes matching text. Values are not range-checked
// here beyond the offset, so month 13 passes and is left to Build. On failure `f` may be partly
// filled and must not be used again.
bool ParseFields(std::string_view text, std::string_view format, DateTimeStyles styles, Fields& f) {
    const bool innerWhite = HasStyle(styles, DateTimeStyles::AllowInnerWhite);
    Reader in(text);
    if (HasStyle(styles, DateTimeStyles::AllowLeadingWhite)) in.SkipWhite();
    std::size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        std::size_t len = RepeatCount(format, i);
        std::size_t next = i + len;
        if (ch == '%') {
            if (i + 1 >= format.size() || format[i + 1] == '%') return false;
            ch = format[i + 1];
            len = 1;
            next = i + 2;
        }
        // White space before the first specifier is governed by AllowLeadingWhite alone, hence the
        // test on `i`.
        if (innerWhite && i != 0) in.SkipWhite();
        switch (ch) {
            case 'd':
                if (len <= 2) {
                    // One letter accepts one or two digits, two letters require exactly two;
                    // hours, minutes and seconds follow the same rule.
                    auto v = in.Digits(len, 2);
                    if (!v || !SetOnce(f.Day, *v)) return false;
                } else {
                    auto v = len == 3 ? MatchName(in, DayAbbreviations) : MatchName(in, DayNames);
                    if (!v || !SetOnce(f.DayOfWeek, *v)) return false;
                }
                break;
            case 'M':
                if (len <= 2) {
                    auto v = in.Digits(len, 2);
                    if (!v || !SetOnce(f.Month, *v)) return false;
                } else {
                    auto v = len == 3 ? MatchName(in, MonthAbbreviations) : MatchName(in, MonthNames);
                    if (!v || !SetOnce(f.Month, *v + 1)) return false;
                }
                break;
            case 'y': {
                // A single y takes one or two digits as found; longer runs demand exactly as many
                // digits as letters. With no digit present the minimum of 1 below makes the read
                // fail.
                const std::size_t digits = len == 1 ? in.DigitCount(2) : len;
                if (digits > 9) return false;  // no calendar year has that many digits
                auto v = in.Digits(std::max<std::size_t>(digits, 1), digits);
                if (!v) return false;
                int year = *v;
                // Two-digit years fall in 1930..2029.
                if (len <= 2) year = year > 29 ? 1900 + year : 2000 + year;
                if (!SetOnce(f.Year, year)) return false;
                break;
            }
            case 'h':
            case 'H': {
                auto v = in.Digits(len >= 2 ? 2 : 1, 2);
                if (!v || !SetOnce(f.Hour, *v)) return false;
                if (ch == 'h') f.Hour12 = true;
                break;
            }
            case 'm':
            case 's': {
                auto v = in.Digits(len >= 2 ? 2 : 1, 2);
                if (!v || !SetOnce(ch == 'm' ? f.Minute : f.Second, *v)) return false;
                break;
            }
            case 'f':
            case 'F': {
                if (len > 7) return false;
                const std::size_t n = in.DigitCount(len);
                if (ch == 'f' && n != len) return false;
                auto v = in.Digits(n, n);
                // Scales by the digits actually read, not by the run length: "25" has n = 2, so 25
                // * 100000 = 2500000 ticks, a quarter second. When n is 0 the fraction is zero.
                f.Fraction = n == 0 ? 0 : static_cast<std::int64_t>(*v) * Pow10[7 - n];
                break;
            }
            case 't': {
                int mark;
                if (len == 1) {
                    if (in.Match('A') || in.Match('a')) {
                        mark = 0;
                    } else if (in.Match('P') || in.Match('p')) {
                        mark = 1;
                    } else {
                        return false;
                    }
                } else if (in.MatchWord("AM", true)) {
                    mark = 0;
                } else if (in.MatchWord("PM", true)) {
                    mark = 1;
                } else {
                    return false;
                }
                if (!SetOnce(f.TimeMark, mark)) return false;
                break;
            }
            case 'z':
                if (!ParseOffset(in, len, f)) return false;
                break;
            case 'K':
                // The zone is optional under K: text without one still matches and leaves Zone
                // unset, so the Assume styles decide later.
                if (in.Match('Z')) {
                    f.Zone = true;
                    f.ZoneIsZ = true;
                } else if (in.Peek() == '+' || in.Peek() == '-') {
                    if (!ParseOffset(in, 3, f)) return false;
                }
                next = (format[i] == '%') ? i + 2 : i + 1;
                break;
            case 'Z':
                if (!in.Match('Z')) return false;
                f.Zone = true;
                f.ZoneIsZ = true;
                next = (format[i] == '%') ? i + 2 : i + 1;
                break;
            case 'g':
                if (!in.MatchWord("A.D.", true) && !in.MatchWord("AD", true)) return false;
                break;
            case '\'':
            case '"': {
                std::string literal;
                auto end = QuotedLiteral(format, (format[i] == '%') ? i + 1 : i, literal);
                if (!end) return false;
                // GMT is more than a literal: it ignores case and fixes the offset at zero, so the
                // result is treated as UTC.
                if (literal == "GMT") {
                    if (!in.MatchWord("GMT", true)) return false;
                    f.Zone = true;
                } else {
                    for (char c : literal) {
                        // With AllowInnerWhite, a blank in the pattern stands for any amount of
                        // white space, including none.
                        if (innerWhite && IsWhite(c)) {
                            in.SkipWhite();
                        } else if (!in.Match(c)) {
                            return false;
                        }
                    }
                }
                next = *end;
                break;
            }
            case '\\':
                if (format[i] == '%' || i + 1 >= format.size()) return false;
                if (!in.Match(format[i + 1])) return false;
                next = i + 2;
                break;
            case '.':
                // A dot before optional fraction digits is optional with them.
                if (!in.Match('.')) {
                    std::size_t j = i + 1;
                    if (j < format.size() && format[j] == 'F') {
                        // Steps over the whole F run as well, so "10:30:15" matches "HH:mm:ss.FFF"
                        // and the fraction stays zero.
                        next = j + RepeatCount(format, j);
                        break;
                    }
                    return false;
                }
                next = i + 1;
                break;
            default:
                next = (format[i] == '%') ? i + 2 : i + 1;
                if (innerWhite && IsWhite(ch)) {
                    in.SkipWhite();
                } else if (!in.Match(ch)) {
                    return false;
                }
                break;
        }
        i = next;
    }
    if (HasStyle(styles, DateTimeStyles::AllowTrailingWhite)) in.SkipWhite();
    // Text left over is a mismatch. Parse depends on this to tell "10:30" from "10:30:15" when it
    // tries its patterns.
    return in.AtEnd();
}

// Turns raw fields into a date-time: defaults first, then range checks, then the zone. Anything
// that names no real instant gives none instead of an exception.
std::optional<DateTime> Build(const Fields& parsed, DateTimeStyles styles) {
    Fields f = parsed;
    const bool noDate = f.Year < 0 && f.Month < 0 && f.Day < 0;
    if (noDate || f.Year < 0) {
        if (HasStyle(styles, DateTimeStyles::NoCurrentDateDefault)) {
            if (f.Year < 0) f.Year = 1;
            if (noDate) f.Month = f.Day = 1;
        } else {
            // Read once, so year, month and day come from the same moment even around midnight.
            // "10:30" alone means today at 10:30, and a month and day without a year fall in the
            // current year.
            const DateTime today = DateTime::Now();
            if (f.Year < 0) f.Year = today.Year();
            if (noDate) {
                f.Month = today.Month();
                f.Day = today.Day();
            }
        }
    }
    // Reached without a month or day only when some other part of the date was given: a year alone
    // means 1 January of that year.
    if (f.Month < 0) f.Month = 1;
    if (f.Day < 0) f.Day = 1;
    if (f.Hour < 0) f.Hour = 0;
    if (f.Minute < 0) f.Minute = 0;
    if (f.Second < 0) f.Second = 0;
    if (f.TimeMark >= 0 || f.Hour12) {
        if (f.Hour > 12) return std::nullopt;
        if (f.TimeMark == 0 && f.Hour == 12) f.Hour = 0;
        if (f.TimeMark == 1 && f.Hour < 12) f.Hour += 12;
    }
    // The order of the tests matters: DaysInMonth is asked only once year and month are known to
    // be in range.
    if (f.Year < 1 || f.Year > 9999 || f.Month < 1 || f.Month > 12 || f.Day < 1 ||
        f.Day > DateTime::DaysInMonth(f.Year, f.Month) || f.Hour > 23 || f.Minute > 59 || f.Second > 59) {
        return std::nullopt;
    }
    try {
        const DateTime clock = DateTime(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second).AddTicks(f.Fraction);
        // The weekday is checked against the clock as written, before any zone shift, because the
        // shift can move the instant to a neighbouring day.
        if (f.DayOfWeek >= 0 && clock.DayOfWeek() != f.DayOfWeek) return std::nullopt;
        const bool adjust = HasStyle(styles, DateTimeStyles::AdjustToUniversal);
        if (f.Zone) {
            // 10:30 at +02:00 is 08:30 UTC, so the offset is subtracted. Near the ends of the
            // calendar this can leave the valid range, which the handler below turns into none.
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
        return clock;
    } catch (const ArgumentOutOfRangeException&) {
        return std::nullopt;  // the instant falls outside the calendar
    }
}

// Runs before any text is read, so a wrong combination of styles throws even when the text would
// not have matched.
void CheckStyles(DateTimeStyles styles) {
    const auto bits = static_cast<std::int32_t>(styles);
    // The eight defined flags fill the low byte exactly, 1 up to 128, so any higher bit is
    // undefined.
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

// A one-character format is looked up only as a standard letter and throws if unknown; it never
// falls back to a custom specifier.
std::string Format(const DateTime& value, std::string_view format) {
    if (format.empty()) format = "G";
    if (format.size() == 1) {
        auto standard = Standard(format[0]);
        if (!standard) throw FormatException();
        return FormatCustom(standard->ConvertToUniversal ? value.ToUniversalTime() : value, standard->Pattern);
    }
    return FormatCustom(value, format);
}

std::optional<DateTime> ParseExact(std::string_view text, std::string_view format, DateTimeStyles styles) {
    CheckStyles(styles);
    if (format.empty()) return std::nullopt;
    bool universal = false;
    if (format.size() == 1) {
        auto standard = Standard(format[0]);
        if (!standard) return std::nullopt;
        format = standard->Pattern;
        universal = standard->Universal;
        if (standard->ConvertToUniversal) styles = styles | DateTimeStyles::AdjustToUniversal;
    }
    Fields fields;
    if (!ParseFields(text, format, styles, fields)) return std::nullopt;
    // The Z in the "u" pattern is a plain quoted literal that sets no zone, and "U" has no zone
    // text at all, so the UTC meaning is supplied here with offset zero.
    if (universal && !fields.Zone) fields.Zone = true;
    return Build(fields, styles);
}

std::optional<DateTime> Parse(std::string_view text, DateTimeStyles styles) {
    CheckStyles(styles);
    // With slashes and the year last, the month comes first: "05/01/2020" is 1 May. A new pattern
    // must not match text that a later one is meant to read, since the first match decides.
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
    // White space is relaxed for matching only; Build looks at none of those flags and gets the
    // caller's own styles.
    const DateTimeStyles lenient = styles | DateTimeStyles::AllowWhiteSpaces;
    for (auto pattern : patterns) {
        // Fresh for each pattern, since values left by a failed attempt would clash in SetOnce.
        Fields fields;
        // The first pattern that fits the text is final. "2020-13-01" fits the year-month-day
        // form, Build refuses month 13, and the answer is none without trying the rest.
        if (ParseFields(text, pattern, lenient, fields)) return Build(fields, styles);
    }
    return std::nullopt;
}

}  // namespace Varnok::Text::DateTimeFormat
