// The data-log extraction against the simulated Kavlo G2 meter on the
// in-memory pair: the day bounds it asks for, its paging, the walk's end, a
// cancel and a meter that reports less than the summary wants.
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/datalog/IrDataLogCommand.hpp"
#include "core/DateTimeExtensions.hpp"
#include "platform/model/DataPointSubKey.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/DataLogKeyHandlers.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/TimeZone.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Testing;
using namespace Varnok::Ostrel::Commands;
using Varnok::Ostrel::ViewModel::ResponseStatus;
namespace Pg = Varnok::Pelagon;

// The data-log command runs against a simulated meter, and the tests judge it mainly by the time
// bounds it sent, which Asked reads back from the requests the meter recorded. Extract attaches
// the meter, builds the command and executes it; two tests call the one-day read directly over
// their own session. Days are walked from today backwards, and within a day the next page starts
// one interval after the last point received. Recorded requests add up over a test, so loops over
// cases remember the count before each run.
constexpr uint16_t DataPointRequestKey = 0x22;
constexpr uint16_t MeterReadIntervalKey = 0x0203;
constexpr uint32_t MeterClock = 768932405;  // 2024-05-13 16:20:05 UTC, the simulated meter's clock

// Least significant byte first: 900 is 0x0384 and becomes 84 03 00 00.
SimulatedPelagonDevice::Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

class DataLog : public CommandFixture {
protected:
    DataLog() { PlayKavloG2Meter(pelagon); }
    // Takes the meter off the line while the base fixture's channel pair still exists.
    ~DataLog() override { pelagon.Detach(); }

    // The (first, last) bounds of every data-point request, in the order sent.
    std::vector<std::pair<uint32_t, uint32_t>> Asked() const {
        std::vector<std::pair<uint32_t, uint32_t>> bounds;
        for (const auto& request : pelagon.Requests())
            for (const auto& parameter : request->Parameters) {
                // Requests for other keys, and data-point parameters without a payload, carry no
                // bounds.
                if (parameter->KeyValue != DataPointRequestKey || !parameter->HasData()) continue;
                // Reading moves the stream's position, so without the rewind a second call of this
                // method would not find the bounds again.
                parameter->Data->SeekToBeginning();
                // Two statements keep the reads in order; as arguments of one call their order
                // would not be fixed.
                const uint32_t first = parameter->Data->ReadUInt32();
                const uint32_t last = parameter->Data->ReadUInt32();
                bounds.emplace_back(first, last);
            }
        return bounds;
    }

    Ostrel::ViewModel::DataLogResponse Extract(int32_t days) {
        pelagon.AttachTo(DeviceEnd());
        // Kept in a member and set before Execute, so that a hook in the simulated meter can reach
        // the running command and cancel it.
        command = std::make_unique<IrDataLogCommand>([this] { return NewChannel(); }, days, Environment());
        return command->Execute();
    }

    SimulatedPelagonDevice pelagon;
    std::unique_ptr<IrDataLogCommand> command;
};

TEST_F(DataLog, ADayIsMidnightToMidnightLocalTime) {
    ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        DateTime date;
        uint32_t first;
        uint32_t last;
    };
    // The bounds are inclusive, so the last one is a second short of the next midnight: 765237599
    // - 765154800 = 82799, which is 23 hours less one second. The 25-hour day gives 89999 in the
    // same way.
    const Case cases[] = {
        // Summer time starts: 23 hours.
        {DateTime(2024, 3, 31, 12, 0, 0, 0, DateTimeKind::Utc), 765154800, 765237599},
        // The day of the UTC date, not of the local one.
        {DateTime(2024, 3, 31, 23, 30, 0, 0, DateTimeKind::Utc), 765154800, 765237599},
        // Summer time ends: 25 hours.
        {DateTime(2024, 10, 27, 1, 0, 0, 0, DateTimeKind::Utc), 783295200, 783385199},
        {DateTime(2024, 5, 13, 16, 20, 5, 0, DateTimeKind::Utc), 768866400, 768952799},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.ToIsoString());
        pelagon.Load({});
        pelagon.AttachTo(DeviceEnd());
        const auto before = Asked().size();
        IrDataLogCommand reader([this] { return NewChannel(); }, 1, Environment());
        Pg::SerialPacketSession session(NewChannel(), nullptr, clock);
        (void)reader.GetOneDaysData(session, c.date, 3600);
        const auto asked = Asked();
        ASSERT_GT(asked.size(), before);
        // Only the first request of the case is compared, as later pages start further into the
        // day.
        EXPECT_EQ(asked[before], std::make_pair(c.first, c.last));
    }
}

TEST_F(DataLog, OneDayReadsTodayAndYesterdayPagingByTheDefaultInterval) {
    ScopedTimeZone utc("UTC0");
    const auto response = Extract(1);
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    // In UTC midnight is a multiple of 86400: the clock is 58805 seconds into its day, which is
    // 16:20:05.
    const uint32_t today = MeterClock - MeterClock % 86400;
    const uint32_t newest = MeterClock - MeterClock % 3600;
    // Today: 17 points to 16:00, then one more page from 17:00 that is empty; yesterday: one full page.
    const std::vector<std::pair<uint32_t, uint32_t>> expected{
        {today, today + 86399}, {newest + 3600, today + 86399}, {today - 86400, today - 1}};
    EXPECT_EQ(Asked(), expected);
    EXPECT_EQ(response.Data().Raw.size(), 17u + 24u);
    EXPECT_EQ(response.Device, "Kavlo G2");
}

TEST_F(DataLog, PagesFollowTheMetersInterval) {
    ScopedTimeZone utc("UTC0");
    const uint32_t today = MeterClock - MeterClock % 86400;
    struct Case {
        std::optional<uint32_t> interval;
        uint32_t pageSize;
        std::vector<uint32_t> starts;  // of yesterday's requests
        uint32_t offset = 0;           // of the points from midnight
    };
    // With hourly points and pages of 10, the starts are 0, 36000 and 72000 seconds after
    // midnight; the third page ends at 23:00. With 900 seconds and pages of 48, the second page
    // starts at 48 * 900 = 43200.
    const std::vector<Case> cases{
        {std::nullopt, 10, {today - 86400, today - 86400 + 36000, today - 86400 + 72000}},
        {900, 48, {today - 86400, today - 86400 + 43200}},
        // The last point within one interval of the day's end: no further request.
        {21600, 4, {today - 86400}},
        // A full page whose next start is the day's last second: no further request.
        {21600, 3, {today - 86400}, 21599},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageSize << " " << c.offset);
        pelagon.Detach();
        MruWakeup::Reset();
        // Each case gets a new line and a cleared detection table, so nothing from the previous
        // case reaches this one. Extract then attaches the meter to the new pair.
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        pelagon.Load({});
        auto log = KavloG2MeterDataLog();
        log.Interval = c.interval.value_or(3600);
        log.PageSize = c.pageSize;
        // Ten days of history make sure that yesterday is complete.
        log.First = today - 10 * 86400 + c.offset;
        AddDataLogHandler(pelagon, log);
        // The meter's log and its reported interval are set separately and have to agree. Without
        // a case interval the key is emptied while the points stay hourly, so the command has to
        // fall back on its default.
        if (c.interval)
            pelagon.SetValue(MeterReadIntervalKey, U32(*c.interval));
        else
            pelagon.Load({{MeterReadIntervalKey, {}}});
        const auto before = Asked().size();
        const auto response = Extract(1);
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        std::vector<uint32_t> starts;
        // Pages of one day share their last bound, which picks out yesterday's requests.
        for (std::size_t i = before; i < Asked().size(); ++i)
            if (Asked()[i].second == today - 1) starts.push_back(Asked()[i].first);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(DataLog, TheWalkEndsAtTheFirstEmptyDay) {
    ScopedTimeZone utc("UTC0");
    const uint32_t today = MeterClock - MeterClock % 86400;
    auto log = KavloG2MeterDataLog();
    log.First = today - 2 * 86400;  // today and the two days before
    AddDataLogHandler(pelagon, log);
    const auto response = Extract(90);
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    std::set<uint32_t> days;
    for (const auto& [first, last] : Asked()) days.insert(last);
    // Three days with points and the empty fourth that stops the walk, although 90 were allowed.
    // The set counts a day once however many pages it took.
    EXPECT_EQ(days.size(), 4u);
    // 17 points up to 16:00 today and 24 for each of the two full days.
    EXPECT_EQ(response.Data().Raw.size(), 17u + 48u);
}

// The front end can ask any 32-bit count: one beyond the calendar is a failure, not an overflow.
TEST_F(DataLog, ADayCountBeyondTheCalendarFailsWithoutReading) {
    AddDataLogHandler(pelagon, KavloG2MeterDataLog());
    const auto response = Extract(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(response.Status, ResponseStatus::Error) << response.Json();
    // The failure has to come before the first data-point request.
    EXPECT_TRUE(Asked().empty());
}

// 367 days are read, but the extraction's rows start a year back.
TEST_F(DataLog, NoDaysReadsAYearAndTwoDaysAndKeepsAYear) {
    ScopedTimeZone utc("UTC0");
    const uint32_t today = MeterClock - MeterClock % 86400;
    auto log = KavloG2MeterDataLog();
    log.Interval = 21600;
    log.PageSize = 4;
    // The log reaches further back than the walk, so an empty day cannot end it early.
    log.First = today - 400 * 86400;
    AddDataLogHandler(pelagon, log);
    pelagon.SetValue(MeterReadIntervalKey, U32(21600));
    const auto response = Extract(0);
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    std::set<uint32_t> days;
    // Today takes two requests, from 00:00 and from 18:00; rounding down to midnight counts them
    // as one day.
    for (const auto& [first, last] : Asked()) days.insert(first - first % 86400);
    EXPECT_EQ(days.size(), 367u);
    const auto yearBack = DateTimeExtensions::FromVarnokTime(MeterClock).AddDays(-365);
    ASSERT_FALSE(response.Data().reads.empty());
    EXPECT_GE(response.Data().reads.front().DateTime, yearBack);
    // A quarter of a day is one 6-hour interval. The cut-off falls at 16:20:05, so the first row
    // kept is the 18:00 one.
    EXPECT_LT(response.Data().reads.front().DateTime, yearBack.AddDays(0.25));
    // The raw points are not cut to the year. They follow the walk, newest day first, so the last
    // one belongs to the oldest day.
    EXPECT_LT(*response.Data().Raw.back().DataPointTime, yearBack);
}

TEST_F(DataLog, ACancelIsReportedNotPartialPoints) {
    auto log = KavloG2MeterDataLog();
    int served = 0;
    // Runs inside the meter while the command waits for its answer. The command pointer is read
    // only then, after Extract has set it.
    log.OnRequest = [&](uint32_t, uint32_t) {
        if (++served == 3) command->Cancel();
    };
    AddDataLogHandler(pelagon, log);
    const auto response = Extract(90);
    EXPECT_EQ(response.Status, ResponseStatus::Error);
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-139");
    EXPECT_EQ(response.Error->Action, "Extract Data");
    // The cancel takes effect before a fourth request is sent, and the points already read do not
    // turn the result into a success.
    EXPECT_EQ(Asked().size(), 3u);
}

// With no interval a page's next start is its last point: asked again, the
// meter answers that point again, and the day ends there.
TEST_F(DataLog, ADayWhoseNextStartDoesNotAdvanceEnds) {
    ScopedTimeZone utc("UTC0");
    const uint32_t today = MeterClock - MeterClock % 86400;
    pelagon.AttachTo(DeviceEnd());
    IrDataLogCommand reader([this] { return NewChannel(); }, 1, Environment());
    Pg::SerialPacketSession session(NewChannel(), nullptr, clock);
    // Interval 0 leaves the next start at the last point, 23:00. The second answer repeats that
    // point, giving 24 + 1 = 25, and the next start is then unchanged, which ends the day.
    const auto points = reader.GetOneDaysData(session, DateTimeExtensions::FromVarnokTime(today - 86400), 0);
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{today - 86400, today - 1}, {today - 3600, today - 1}};
    EXPECT_EQ(Asked(), expected);
    EXPECT_EQ(points.size(), 25u);
}

TEST_F(DataLog, TheSummaryTakesTheMetersUnitsAndLeavesOutWhatItLacks) {
    ScopedTimeZone utc("UTC0");
    struct Case {
        const char* name;
        SimulatedPelagonDevice::KeyTable missing;
        const char* consumptionUnits;
        const char* temperatureUnit;
        // The code is 0 for Celsius as well as for a missing unit, so only the name tells them
        // apart.
        int32_t temperatureCode;
        const char* pressureUnit;
        bool pressureSensor;
    };
    const std::vector<Case> cases{
        {"everything", {}, "Gallons", "Celsius", 0, "Bar", true},
        {"no totalizer, temperature, pressure, functional type or three-wire channels",
         {{0x30, {}}, {0x38, {}}, {0x39, {}}, {0x0F01, {}}, {0x43, {}}},
         "",
         "",
         0,
         "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pelagon.Detach();
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        PlayKavloG2Meter(pelagon);
        // Loaded after the full meter, so the empty entries replace its values. What is missing
        // leaves an empty text, 0 or false, and the extraction still succeeds.
        pelagon.Load(c.missing);
        const auto response = Extract(1);
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        const auto& data = response.Data();
        EXPECT_EQ(data.ConsumptionUnits, c.consumptionUnits);
        EXPECT_EQ(data.TemperatureUnitName, c.temperatureUnit);
        EXPECT_EQ(data.TemperatureUnitCode, c.temperatureCode);
        EXPECT_EQ(data.PressureUnit, c.pressureUnit);
        EXPECT_EQ(data.HasPressureSensor, c.pressureSensor);
        // The rows of the last 24 hours: the day before today only gives the first row its previous one.
        EXPECT_EQ(data.reads.size(), 24u);
    }
}

TEST_F(DataLog, OnlyAKavloG2MeterHasOne) {
    // Another product code is refused before any data point is requested.
    pelagon.SetProductCode(0x0600);
    const auto response = Extract(1);
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
    EXPECT_TRUE(Asked().empty());
}

}  // namespace
