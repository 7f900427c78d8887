/*
 * Checks the conversion between DateTime and an unsigned 32-bit count of seconds since 2000-01-01
 * UTC, together with truncation, UTC labelling and text formatting. The fixture fixes a Central
 * European time zone, so expected offsets of +01:00 in winter and +02:00 in summer hold on any
 * machine. Formatting is checked in two steps: patterns against literal texts, then the fixed-form
 * functions against those patterns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/DateTimeExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/text/DateText.hpp"
#include "support/core/TimeZone.hpp"

using namespace Varnok;
namespace DTE = Varnok::DateTimeExtensions;

namespace {

// Omitted parts are zero, so a call with only a date means midnight UTC.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime(y, mo, d, h, mi, s, ms, DateTimeKind::Utc);
}

// Local time is that of a zone with summer time, whatever the machine's.
class DeviceTimeTest : public Varnok::Testing::CentralEuropeanTimeTest {};

}  // namespace

TEST_F(DeviceTimeTest, FromVarnokTimeCoversTheWholeFieldInUtc) {
    struct Case {
        std::uint32_t seconds;
        const char* iso;
    };
    // Covers the start of the range, one day (86400 seconds) and the largest 32-bit value,
    // 4294967295, which a signed 32-bit count could not hold.
    const std::vector<Case> cases{
        {0, "2000-01-01T00:00:00.0000000Z"},
        {86400, "2000-01-02T00:00:00.0000000Z"},
        {4294967295u, "2136-02-07T06:28:15.0000000Z"},
    };
    for (const auto& c : cases) {
        const DateTime t = DTE::FromVarnokTime(c.seconds);
        EXPECT_EQ(t.ToIsoString(), c.iso);
        EXPECT_EQ(t.Kind(), DateTimeKind::Utc);
        EXPECT_EQ(DTE::ToVarnokTime(t), c.seconds) << "round trip";
    }
    EXPECT_EQ(DTE::StartDateTime().ToIsoString(), "2000-01-01T00:00:00.0000000Z");
    EXPECT_EQ(DTE::StartDateTime().Kind(), DateTimeKind::Utc);
}

TEST_F(DeviceTimeTest, ToVarnokTimeDropsFractionsAndRefusesEarlierTimes) {
    // 1.999 seconds becomes 1: the fraction is cut off, not rounded.
    EXPECT_EQ(DTE::ToVarnokTime(Utc(2000, 1, 1, 0, 0, 1, 999)), 1u);
    // No time at all gives 0, the same value as the starting moment, so the two cannot be told
    // apart afterwards.
    EXPECT_EQ(DTE::ToVarnokTime(std::optional<DateTime>()), 0u);
    EXPECT_EQ(DTE::ToVarnokTime(std::optional<DateTime>(Utc(2000, 1, 1, 0, 1))), 60u);
    // Past the field's range the count wraps, as on the device.
    EXPECT_EQ(DTE::ToVarnokTime(Utc(2136, 2, 7, 6, 28, 16)), 0u);
    // The second case lies one millisecond before the start. Cutting its fraction towards zero
    // would give 0 and let it pass, so the comparison must happen on the full time.
    for (const DateTime& early : {Utc(1999, 12, 31, 23, 59, 59), Utc(1999, 12, 31, 23, 59, 59, 999)}) {
        try {
            DTE::ToVarnokTime(early);
            // Unlike FAIL, this does not leave the test, so the remaining case still runs.
            ADD_FAILURE() << "accepted " << early.ToIsoString();
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "time");
            EXPECT_EQ(e.Message(), "Endpoint Date Time precedes minimum value");
        }
    }
}

TEST_F(DeviceTimeTest, LocalAndUnspecifiedTimesAreTakenToUtcFirst) {
    const DateTime utc = Utc(2020, 5, 1, 8, 30, 15);
    const DateTime local(2020, 5, 1, 10, 30, 15, 0, DateTimeKind::Local);  // CEST is UTC+2
    const DateTime unspecified(2020, 5, 1, 10, 30, 15, 0, DateTimeKind::Unspecified);
    EXPECT_EQ(DTE::ToVarnokTime(local), DTE::ToVarnokTime(utc));
    // A time without a stated kind is read as local time: 10:30:15 in summer is 08:30:15 UTC.
    EXPECT_EQ(DTE::ToVarnokTime(unspecified), DTE::ToVarnokTime(utc));
    const DateTime winter(2000, 1, 1, 0, 30, 0, 0, DateTimeKind::Local);  // 23:30 UTC the day before
    EXPECT_THROW(DTE::ToVarnokTime(winter), ArgumentOutOfRangeException);
    // The starting time is used as given.
    EXPECT_EQ(DTE::CalculateSecondsDifference(utc, DateTime(2020, 5, 1, 8, 30, 0)), 15u);
}

TEST_F(DeviceTimeTest, TruncationsAndUtcLabellingKeepTheClockReading) {
    const DateTime local = DateTime(2020, 5, 1, 10, 59, 59, 900, DateTimeKind::Local);
    const DateTime hour = DTE::TruncateToHour(local);
    EXPECT_EQ(hour.ToIsoString(), "2020-05-01T10:00:00.0000000");
    // The ISO text of a local time carries no suffix, so the kind needs a check of its own.
    EXPECT_EQ(hour.Kind(), DateTimeKind::Local);
    // The added ticks put a part smaller than a millisecond behind the 900 ms, and truncation has
    // to clear both.
    const DateTime second = DTE::TruncateMilliseconds(local.AddTicks(1234));
    EXPECT_EQ(second.ToIsoString(), "2020-05-01T10:59:59.0000000");
    EXPECT_EQ(second.Kind(), DateTimeKind::Local);

    // Only the label changes: 10:30 local stays 10:30 and is not shifted to 08:30. Relabelling
    // also drops the fraction, here 250 ms.
    const DateTime labelled = DTE::EnsureUtc(DateTime(2020, 5, 1, 10, 30, 15, 250, DateTimeKind::Local));
    EXPECT_EQ(labelled.ToIsoString(), "2020-05-01T10:30:15.0000000Z");
    const DateTime alreadyUtc = Utc(2020, 5, 1, 10, 30, 15, 250);
    // A time that is already UTC comes back untouched, with its fraction.
    EXPECT_EQ(DTE::EnsureUtc(alreadyUtc).ToIsoString(), "2020-05-01T10:30:15.2500000Z");
    EXPECT_EQ(DTE::EnsureUtc(std::optional<DateTime>()), std::nullopt);
    EXPECT_EQ(DTE::EnsureUtc(std::optional<DateTime>(DateTime(2020, 5, 1, 1, 2, 3, 4)))->ToIsoString(),
              "2020-05-01T01:02:03.0000000Z");
}

TEST_F(DeviceTimeTest, OptionalHelpers) {
    EXPECT_FALSE(DTE::IsValid(std::nullopt));
    EXPECT_FALSE(DTE::IsValid(DateTime::MinValue()));
    // Zero ticks count as invalid even when labelled UTC, so the check goes by the value and not
    // by the kind.
    EXPECT_FALSE(DTE::IsValid(DateTime(0, DateTimeKind::Utc)));
    EXPECT_TRUE(DTE::IsValid(DTE::StartDateTime()));
    EXPECT_EQ(DTE::ToLocalTime(std::nullopt), std::nullopt);
    // January is outside summer time, so 12:00 UTC becomes 13:00.
    const auto local = DTE::ToLocalTime(Utc(2020, 1, 15, 12));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->ToIsoString(), "2020-01-15T13:00:00.0000000");
    EXPECT_EQ(local->Kind(), DateTimeKind::Local);
    EXPECT_EQ(DTE::ToString(std::nullopt, "yyyy"), "");
    EXPECT_EQ(DTE::ToString(Utc(2024, 3, 5, 14), "yyyy-MM-dd"), "2024-03-05");
}

TEST_F(DeviceTimeTest, FormatsCustomAndStandardPatterns) {
    // 123 ms plus 4567 ticks of 100 ns make .1234567, so each fraction digit is different and a
    // misplaced one shows up.
    const DateTime t = DateTime(2024, 3, 5, 14, 7, 9, 123, DateTimeKind::Utc).AddTicks(4567);
    const DateTime morning = DateTime(2024, 3, 5, 0, 7, 9, 0, DateTimeKind::Unspecified);
    const DateTime summer = DateTime(2024, 7, 5, 9, 0, 0, 0, DateTimeKind::Local);
    struct Case {
        DateTime value;
        const char* format;
        const char* text;
    };
    // A lone letter is a standard pattern; a leading % makes it a custom one, so "d" gives the
    // whole date and "%d" the day. F drops trailing zeros, and the dot before it when nothing is
    // left: "ss.FFF" gives "09". Midnight is 12 on the 12-hour clock. K follows the kind: Z, an
    // offset or nothing. "U" converts to UTC first, so 09:00 in summer prints 07:00. Year 33 shows
    // how each y count pads.
    const std::vector<Case> cases{
        {t, "yyyy-MM-dd", "2024-03-05"},
        {t, "yyyy-MM-dd HH:mm:ss", "2024-03-05 14:07:09"},
        {t, "yyyy-MM-ddTHH-mm-ss", "2024-03-05T14-07-09"},
        {t, "d/M/yy h:m:s tt", "5/3/24 2:7:9 PM"},
        {morning, "hh:mm t", "12:07 A"},
        {t, "fff|ffffff|fffffff|FFFFFFF|ff", "123|123456|1234567|1234567|12"},
        {morning, "ss.FFF", "09"},
        {t, "ddd, dd MMM yyyy", "Tue, 05 Mar 2024"},
        {t, "dddd MMMM", "Tuesday March"},
        {t, "'yyyy' \"MM\" \\d %d", "yyyy MM d 5"},
        {t, "K|zzz", "Z|+00:00"},
        {summer, "K|zz|z", "+02:00|+02|+2"},
        {morning, "[K]", "[]"},
        {t, "o", "2024-03-05T14:07:09.1234567Z"},
        {t, "s", "2024-03-05T14:07:09"},
        {t, "u", "2024-03-05 14:07:09Z"},
        {t, "R", "Tue, 05 Mar 2024 14:07:09 GMT"},
        {t, "G", "03/05/2024 14:07:09"},
        {t, "", "03/05/2024 14:07:09"},
        {t, "d", "03/05/2024"},
        {t, "D", "Tuesday, 05 March 2024"},
        {summer, "U", "Friday, 05 July 2024 07:00:00"},
        {DateTime(33, 1, 1, 0, 0, 0), "y yy yyy yyyy yyyyy g", "33 33 033 0033 00033 A.D."},
    };
    for (const auto& c : cases) EXPECT_EQ(DTE::ToString(c.value, c.format), c.text) << c.format;
    // In turn: a lone letter with no standard meaning, eight fraction digits where seven is the
    // limit, an unclosed quote, a % with nothing after it, and a trailing backslash.
    for (const char* bad : {"q", "ffffffff", "'open", "%", "yyyy\\"}) {
        EXPECT_THROW(DTE::ToString(t, bad), FormatException) << bad;
    }
}

TEST_F(DeviceTimeTest, NamedTextsAreTheirPatterns) {
    // Each fixed form is the text its pattern gives, so either can stand for the other.
    const DateTime fraction = DateTime(2024, 3, 5, 14, 7, 9, 123, DateTimeKind::Utc).AddTicks(4567);
    // Chosen to vary the fraction (seven digits, one, none), the kind, both offsets and a year
    // below 100. The checks below use positions and back(), so an insertion or an appended value
    // would shift them.
    const std::vector<DateTime> values{
        fraction,
        DateTime(2024, 3, 5, 14, 7, 9, 500, DateTimeKind::Utc),
        DateTime(2024, 3, 5, 0, 7, 9, 0, DateTimeKind::Unspecified),
        DateTime(2024, 7, 5, 9, 0, 0, 0, DateTimeKind::Local),
        DateTime(2024, 1, 5, 9, 0, 0, 10, DateTimeKind::Local),
        DateTime(33, 1, 1, 23, 59, 59, 0, DateTimeKind::Utc),
    };
    for (const DateTime& v : values) {
        EXPECT_EQ(Text::GeneralDateText(v), DTE::ToString(v, "MM/dd/yyyy HH:mm:ss")) << v.ToIsoString();
        // Drops trailing zeros of the fraction, whereas the full form on the next line keeps seven
        // digits: .5 against .5000000.
        EXPECT_EQ(Text::RoundTripDateText(v), DTE::ToString(v, "yyyy-MM-dd'T'HH:mm:ss.FFFFFFFK")) << v.ToIsoString();
        EXPECT_EQ(Text::FullRoundTripDateText(v), DTE::ToString(v, "o")) << v.ToIsoString();
        EXPECT_EQ(Text::DayText(v), DTE::ToString(v, "yyyy-MM-dd")) << v.ToIsoString();
        EXPECT_EQ(Text::DayAndTimeText(v), DTE::ToString(v, "yyyy-MM-dd HH:mm:ss")) << v.ToIsoString();
    }
    EXPECT_EQ(Text::GeneralDateText(fraction), "03/05/2024 14:07:09");
    // The year is padded to four digits, so 33 prints as 0033.
    EXPECT_EQ(Text::GeneralDateText(values.back()), "01/01/0033 23:59:59");
    EXPECT_EQ(Text::RoundTripDateText(fraction), "2024-03-05T14:07:09.1234567Z");
    EXPECT_EQ(Text::RoundTripDateText(values[1]), "2024-03-05T14:07:09.5Z");
    EXPECT_EQ(Text::RoundTripDateText(values[2]), "2024-03-05T00:07:09");
    EXPECT_EQ(Text::RoundTripDateText(values[3]), "2024-07-05T09:00:00+02:00");
    // 10 ms is .0100000; without its trailing zeros .01 remains, followed by the winter offset.
    EXPECT_EQ(Text::RoundTripDateText(values[4]), "2024-01-05T09:00:00.01+01:00");
    EXPECT_EQ(Text::FullRoundTripDateText(values[1]), "2024-03-05T14:07:09.5000000Z");
    EXPECT_EQ(Text::FullRoundTripDateText(values[2]), "2024-03-05T00:07:09.0000000");
    EXPECT_EQ(Text::FullRoundTripDateText(values[4]), "2024-01-05T09:00:00.0100000+01:00");
    EXPECT_EQ(Text::DayText(values.back()), "0033-01-01");
    EXPECT_EQ(Text::DayAndTimeText(values[2]), "2024-03-05 00:07:09");
}
