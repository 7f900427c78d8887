/*
 * Implements a date and time held as a count of 100-nanosecond ticks from 0001-01-01, plus a kind
 * that tells UTC from local readings. Calendar parts are worked out from the ticks on demand
 * through day counts relative to 1970. Additions and conversions build a new value and leave the
 * old one alone, and the tick constructor checks the range of what they build. Conversions between
 * UTC and local time ask the system for the zone in force at the instant concerned.
 */
#include "core/DateTime.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok {

namespace {
using namespace std::chrono;

// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000LL;

// The count is negative before 1970; 0001-01-01 gives -719162, which cancels UnixEpochTicks
// exactly and yields tick 0. Callers pass dates they have already validated.
std::int64_t DaysFromCivil(int y, int m, int d) {
    const auto days = sys_days(year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)});
    return days.time_since_epoch().count();  // days since 1970-01-01
}

year_month_day Civil(std::int64_t ticks) {
    // Rounds down, not towards zero. One tick before 1970 gives -1 and so 1969-12-31, where plain
    // division would give day 0 and the wrong date.
    const std::int64_t daysSinceUnix =
        (ticks - UnixEpochTicks) >= 0 ? (ticks - UnixEpochTicks) / TimeSpan::TicksPerDay
                                      : -((UnixEpochTicks - ticks + TimeSpan::TicksPerDay - 1) / TimeSpan::TicksPerDay);
    return year_month_day(sys_days(days(daysSinceUnix)));
}

// Halves are rounded away from zero. The range test is written as a negated "less than" so that
// NaN, which fails every comparison, is rejected along with the infinities.
std::int64_t RoundToTicks(double value, std::int64_t scale) {
    const double ticks = value * static_cast<double>(scale);
    // Beyond 2^63 no tick count exists, and llround's result would be meaningless.
    if (!(std::fabs(ticks) < 9.2233720368547758e18))
        throw ArgumentOutOfRangeException("value", "Value to add was out of range.");
    return static_cast<std::int64_t>(std::llround(ticks));
}

struct LocalZone {
    std::int64_t offset;  // seconds east of UTC
    bool daylight;
};

// The local zone in force at the given UTC instant.
LocalZone LocalZoneAtUtc(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // A negative tm_isdst means the system does not know, and counts as standard time.
    return {local.tm_gmtoff, local.tm_isdst > 0};
}

// Offset of local time from UTC at the given UTC instant, in seconds.
std::int64_t LocalOffsetAtUtc(std::int64_t unixSeconds) { return LocalZoneAtUtc(unixSeconds).offset; }

// The offset that turns a local reading into UTC. A reading the clock shows
// twice (the hour repeated when daylight saving ends) is taken as standard
// time, and so is one it skips (the hour lost when it starts), whichever way
// the zone lies from UTC.
std::int64_t OffsetOfLocalReading(std::int64_t localSeconds) {
    constexpr std::int64_t Day = 86'400;
    // Offsets from a day before and a day after the reading lie on both sides of a nearby clock
    // change, so both possible answers are tried. The third uses the offset in force close to the
    // reading itself.
    const std::int64_t candidates[] = {LocalOffsetAtUtc(localSeconds - Day), LocalOffsetAtUtc(localSeconds + Day),
                                       LocalOffsetAtUtc(localSeconds - LocalOffsetAtUtc(localSeconds))};
    std::optional<LocalZone> chosen;
    std::optional<LocalZone> standard;
    for (const std::int64_t offset : candidates) {
        // Tries the candidate by going to UTC and looking up the zone there. Take a zone at +1, or
        // +2 in daylight time, that changes at 01:00 UTC. In autumn 02:30 fits both: +2 leads to
        // 00:30 UTC, still daylight, and +1 to 01:30 UTC, already standard.
        const LocalZone zone = LocalZoneAtUtc(localSeconds - offset);
        if (!zone.daylight && !standard) standard = zone;
        if (zone.offset != offset) continue;  // this offset does not give back the reading
        // A standard-time match replaces a daylight one but not the reverse, so the autumn 02:30
        // above resolves to +1 whichever candidate comes first.
        if (!chosen || (chosen->daylight && !zone.daylight)) chosen = zone;
    }
    if (chosen) return chosen->offset;
    // Reached for a skipped reading. In spring, 02:30 less 1 hour lands in daylight time and less
    // 2 hours in standard time, so neither offset fits; the standard zone seen on the way supplies
    // +1. The day-before offset is used if no standard zone was seen.
    return standard ? standard->offset : candidates[0];
}

// A conversion that leaves the range stops at its ends rather than failing.
std::int64_t ClampTicks(std::int64_t ticks) { return std::clamp<std::int64_t>(ticks, 0, DateTime::MaxTicks); }

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    if (ticks < 0 || ticks > MaxTicks)
        throw ArgumentOutOfRangeException("ticks",
                                          "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
}

DateTime::DateTime(int y, int mo, int d, int h, int mi, int s, int ms, DateTimeKind kind) : kind_(kind) {
    // The month is tested before DaysInMonth is called, since that function throws its own error
    // for a bad month.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo))
        throw ArgumentOutOfRangeException("", "Year, Month, and Day parameters describe an un-representable DateTime.");
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw ArgumentOutOfRangeException("",
                                          "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    ticks_ = UnixEpochTicks + DaysFromCivil(y, mo, d) * TimeSpan::TicksPerDay + h * TimeSpan::TicksPerHour +
             mi * TimeSpan::TicksPerMinute + s * TimeSpan::TicksPerSecond + ms * TimeSpan::TicksPerMillisecond;
}

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) throw ArgumentOutOfRangeException("month", "Month must be between one and twelve.");
    // The leap-year case applies to February alone; 2000 has 29 days there and 1900 has 28.
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

DateTime DateTime::UtcNow() {
    const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return DateTime(UnixEpochTicks + ns / 100, DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

int DateTime::Year() const { return static_cast<int>(Civil(ticks_).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(Civil(ticks_).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(Civil(ticks_).day())); }

// The other additions end here, apart from months and years. The kind is carried over and no zone
// is consulted, so adding hours to a local value moves the clock reading straight across a
// daylight-saving change.
DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // Compared before adding: the sum itself may not fit 64 bits.
    if (ticks > MaxTicks - ticks_ || ticks < -ticks_)
        throw ArgumentOutOfRangeException("value",
                                          "The added or subtracted value results in an un-representable DateTime.");
    return DateTime(ticks_ + ticks, kind_);
}

// Scaled to milliseconds and then to ticks, so fractions survive down to one tick: 1.5 becomes
// 1500 ms and then 15,000,000 ticks.
DateTime DateTime::AddSeconds(double s) const {
    return AddTicks(RoundToTicks(s * 1000.0, TimeSpan::TicksPerMillisecond));
}
DateTime DateTime::AddMinutes(double m) const {
    return AddTicks(RoundToTicks(m * 60000.0, TimeSpan::TicksPerMillisecond));
}
DateTime DateTime::AddHours(double h) const {
    return AddTicks(RoundToTicks(h * 3600000.0, TimeSpan::TicksPerMillisecond));
}
DateTime DateTime::AddDays(double d) const {
    return AddTicks(RoundToTicks(d * 86400000.0, TimeSpan::TicksPerMillisecond));
}

DateTime DateTime::AddMonths(int months) const {
    // Bounded first so that the month arithmetic below cannot overflow.
    if (months < -120'000 || months > 120'000)
        throw ArgumentOutOfRangeException("months", "Months value must be between +/-120000.");
    const auto ymd = Civil(ticks_);
    int y = static_cast<int>(ymd.year());
    // The month is made zero-based so that division and remainder by 12 work.
    int m = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1 + months;
    // Rounds down for negative months. January minus one month gives m = -1, so the year drops by
    // 12 / 12 = 1 and the next line turns -1 into 12, December.
    y += m >= 0 ? m / 12 : -((11 - m) / 12);
    m = ((m % 12) + 12) % 12 + 1;
    // The day is cut to the length of the target month: 31 January plus one month is 28 or 29
    // February. Going back a month afterwards does not restore the 31st.
    const int d = std::min(static_cast<int>(static_cast<unsigned>(ymd.day())), DaysInMonth(y, m));
    if (y < 1 || y > 9999)
        throw ArgumentOutOfRangeException("months",
                                          "The added or subtracted value results in an un-representable DateTime.");
    // The remainder is the time of day, which a change of month leaves untouched.
    return DateTime(UnixEpochTicks + DaysFromCivil(y, m, d) * TimeSpan::TicksPerDay + ticks_ % TimeSpan::TicksPerDay,
                    kind_);
}

DateTime DateTime::AddYears(int years) const {
    if (years < -10'000 || years > 10'000)
        throw ArgumentOutOfRangeException("years", "Years value must be between +/-10000.");
    // The bound above keeps the product within the 120,000 months that AddMonths accepts. 29
    // February plus one year becomes 28 February.
    return AddMonths(years * 12);
}

// Any kind other than Utc is read as local time. A UTC value from the first pass of a repeated
// hour does not survive a round trip through local time, because the reading comes back as
// standard time.
DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    const std::int64_t localSeconds = (ticks_ - UnixEpochTicks) / TimeSpan::TicksPerSecond;
    const std::int64_t offset = OffsetOfLocalReading(localSeconds);
    return DateTime(ClampTicks(ticks_ - offset * TimeSpan::TicksPerSecond), DateTimeKind::Utc);
}

// Any kind other than Local is taken as UTC. A UTC instant has one local reading, so a single zone
// lookup is enough here.
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    const std::int64_t utcSeconds = (ticks_ - UnixEpochTicks) / TimeSpan::TicksPerSecond;
    return DateTime(ClampTicks(ticks_ + LocalOffsetAtUtc(utcSeconds) * TimeSpan::TicksPerSecond), DateTimeKind::Local);
}

// The fraction is padded to seven digits, one per tick position, and trailing zeros stay. Only UTC
// values get the "Z"; others carry no offset, so the text alone does not fix their instant.
std::string DateTime::ToIsoString() const {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}", Year(), Month(), Day(), Hour(), Minute(),
                       Second(), ticks_ % TimeSpan::TicksPerSecond, kind_ == DateTimeKind::Utc ? "Z" : "");
}

}  // namespace Varnok
