// The data-log extraction table: consumption, roll-over, exceptions, header rows and whole answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/DateTimeExtensions.hpp"
#include "domain/datalog/DataExtraction.hpp"
#include "platform/model/DataPointSubKey.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "support/core/TimeZone.hpp"
#include "support/golden/Golden.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Ostrel::Domain::Model::DataExtraction;
using Varnok::Pelagon::Model::DataPoint;
using Varnok::Pelagon::Model::DataPointList;
using Key = DataPointSubKey;
using Fill = std::function<void(PelagonSubKeyValueBuilder&)>;

namespace {

// The day before clocks go forward in Central Europe in 2024, at 01:00 UTC on 31 March. That is
// hour 25 after Start, so the three-day golden log has records on both sides of the change.
const DateTime Start(2024, 3, 30, 0, 0, 0, 0, DateTimeKind::Utc);

void AddByte(PelagonSubKeyValueBuilder& s, uint16_t key, uint8_t value) {
    s.Add(key, ValueWriter([value](IO::StreamBase& st) { st.WriteByte(value); }), 1);
}

// A record `hours` after Start with a raw reading and whatever `more` adds.
Fill Record(int hours, uint32_t raw, const Fill& more = {}) {
    // Captures by value, because the Fill runs later, inside Decode, when the arguments of Record
    // are gone.
    return [=](PelagonSubKeyValueBuilder& s) {
        s.Add(Key::TimeStamp, DateTimeExtensions::ToVarnokTime(Start.AddHours(hours)));
        s.Add(Key::MeterReadingInt, raw);
        // Runs last, so extras follow the time and the reading. Calling an empty std::function
        // would throw, hence the test.
        if (more) more(s);
    };
}

Fill Exponent(int8_t exponent) {
    // The exponent travels as a two's complement byte: -1 is sent as 0xFF and -2 as 0xFE.
    return [=](PelagonSubKeyValueBuilder& s) { AddByte(s, Key::MeterReadingIntegerResolution, uint8_t(exponent)); };
}

// Sends the records through a built packet and the list's own intake instead of setting DataPoint
// fields directly. The decoding rules therefore apply here too, above all that a record takes over
// values it does not send from the record before it.
std::vector<DataPoint> Decode(const std::vector<Fill>& records) {
    const auto packet = Testing::ReceivedPacket([&](PelagonPacketBuilder& b) {
        for (const auto& fill : records) b.Parameters.AddSubKey(PelagonCoreKey::DataPoint, fill);
    });
    DataPointList list;
    list.AddRangeFromPacket(*packet);
    return list;
}

// `end` is the earliest time that gets a row. No test record lies before Start, so the default
// cuts nothing off.
DataExtraction Extract(const std::vector<Fill>& records, std::optional<int32_t> dials = std::nullopt,
                       DateTime end = Start) {
    DataExtraction extraction;
    extraction.Add(Decode(records));
    extraction.CalculateConsumption(900, dials, "60001234", end);
    return extraction;
}

}  // namespace

TEST(DataExtraction, OneRowPerRecordAfterTheFirst) {
    const auto extraction = Extract({Record(0, 1000, Exponent(-1)), Record(1, 1250, Exponent(-1))});
    ASSERT_EQ(extraction.reads.size(), 1u);
    const auto& row = extraction.reads[0];
    EXPECT_EQ(row.MeterReadingRaw, "1250");
    // Exponent -1 scales by 0.1 and sets one decimal: 1250 becomes "125.0", and 1250 - 1000 = 250
    // raw units become "25.0".
    EXPECT_EQ(row.MeterReadingFull, "125.0");
    EXPECT_EQ(row.Consumption, "25.0");
    EXPECT_EQ(row.Exceptions, "");
    EXPECT_EQ(row.SerialNumber, "60001234");
    EXPECT_EQ(row.DateTime, Start.AddHours(1));
    EXPECT_EQ(extraction.IntervalsExtracted.Value, "1");
    EXPECT_EQ(extraction.ExceptionEvents.Value, "0");
    EXPECT_EQ(extraction.IntervalSize.Value, "900 sec");
}

TEST(DataExtraction, ConsumptionAcrossTheRollOver) {
    // Without a dial count the register wraps at 10^9: from 999999990 it is 10 to the wrap and 5
    // beyond, so 15. The reverse step gives -15, so a wrap is recognised in both directions. With
    // eight dials the wrap is at 10^8: 5 up to it and 3 beyond make 8.
    struct Case {
        uint32_t previous, current;
        std::optional<int32_t> dials;
        const char* consumption;
    } cases[] = {
        {999'999'990, 5, std::nullopt, "15"},
        {5, 999'999'990, std::nullopt, "-15"},
        // A register of six dials wraps at 10^6: without its count the wrap looks like a large backflow.
        {999'990, 5, 6, "15"},
        {999'990, 5, std::nullopt, "-999985"},
        {99'999'995, 3, 8, "8"},
    };
    for (const auto& c : cases) {
        const auto extraction = Extract({Record(0, c.previous), Record(1, c.current)}, c.dials);
        ASSERT_EQ(extraction.reads.size(), 1u);
        EXPECT_EQ(extraction.reads[0].Consumption, c.consumption) << c.previous << " -> " << c.current;
    }
}

TEST(DataExtraction, ExceptionsInOrder) {
    const auto extraction = Extract({
        Record(0, 1000, Exponent(-1)),
        // New resolution: no consumption, "Resolution Changed" first; then the field's alarms and the sensors.
        Record(1, 10000,
               [](PelagonSubKeyValueBuilder& s) {
                   // 0xFE is exponent -2, where the first record had -1. Raw 1000 and 10000 are
                   // both 100 units, but their raw difference of 9000 would be a false
                   // consumption, so a change of resolution must not be subtracted across.
                   AddByte(s, Key::MeterReadingIntegerResolution, 0xFE);
                   s.Add(Key::MeterStatus, "298421");
                   // 126 for the temperature and 254 for a pressure report a sensor fault instead
                   // of a reading; each adds its text after the meter's alarms.
                   AddByte(s, Key::WaterTemperature, 126);
                   AddByte(s, Key::WaterPressureMinimum, 254);
               }),
        // Removal has no text of its own.
        Record(2, 10100, [](PelagonSubKeyValueBuilder& s) { s.Add(Key::MeterStatus, "000001"); }),
    });
    ASSERT_EQ(extraction.reads.size(), 2u);
    EXPECT_EQ(extraction.reads[0].Consumption, "0.00");
    EXPECT_EQ(extraction.reads[0].Exceptions,
              "Resolution Changed, Empty Pipe, Leak, Exceeding Max Flow, Fluid Temperature Sensor, Pressure Sensor");
    // Sensor faults belong to the record that sent them. The third record sends neither sensor, so
    // it lists none.
    EXPECT_EQ(extraction.reads[1].Exceptions, "");
    // The third record sends no resolution and keeps -2 from the second, so 10100 - 10000 = 100
    // raw units are 1.00.
    EXPECT_EQ(extraction.reads[1].Consumption, "1.00");
    // Counts rows with exceptions, not texts: the six texts of the first row make one event.
    EXPECT_EQ(extraction.ExceptionEvents.Value, "1");
}

TEST(DataExtraction, RecordsBeforeTheEndOnlyServeAsPrevious) {
    // Out of order on arrival; sorted by time. The record at hour 1 is before `end`: no row, but the next
    // row's consumption is counted from it.
    const auto extraction =
        Extract({Record(3, 1300), Record(1, 1100), Record(2, 1250), Record(0, 1000)}, std::nullopt, Start.AddHours(2));
    // The records at hours 2 and 3 get rows, so one exactly at `end` is included.
    ASSERT_EQ(extraction.reads.size(), 2u);
    // 1250 - 1100, counted from the record at hour 1. Starting from the first record in range
    // would lose this row.
    EXPECT_EQ(extraction.reads[0].Consumption, "150");
    EXPECT_EQ(extraction.reads[1].Consumption, "50");
    // The date range covers the records before `end` as well, so it can begin earlier than the
    // first row.
    EXPECT_EQ(extraction.DateTime_OldestDateRetrieved, Start);
    EXPECT_EQ(extraction.DateTime_NewestDateRetrieved, Start.AddHours(3));
    EXPECT_EQ(extraction.OldestDateRetrieved().Value, "2024-03-30 00:00");
    EXPECT_EQ(extraction.NewestDateRetrieved().Value, "2024-03-30 03:00");
}

TEST(DataExtraction, TooFewRecordsLeaveTheTableEmpty) {
    DataExtraction one;
    one.Add(Decode({Record(0, 1000)}));
    // A single record has nothing to be subtracted from, so there is no row, yet the serial number
    // and the counts are still filled in.
    one.CalculateConsumption(std::nullopt, std::nullopt, "S1", Start);
    EXPECT_TRUE(one.reads.empty());
    EXPECT_EQ(one.SerialNumber.Value, "S1");
    // An unknown interval stays blank instead of showing as "0 sec".
    EXPECT_EQ(one.IntervalSize.Value, "");
    EXPECT_EQ(one.IntervalsExtracted.Value, "0");
    EXPECT_FALSE(one.DateTime_OldestDateRetrieved.has_value());
    EXPECT_EQ(one.OldestDateRetrieved().Value, "");

    // Records without a reading are left out of the walk.
    DataExtraction noReadings;
    DataPoint timed;
    timed.DataPointTime = Start;
    // Two timed points would be enough for one row, so it is the missing readings that leave the
    // table empty.
    noReadings.Add({timed, timed});
    noReadings.CalculateConsumption(900, std::nullopt, "S1", Start);
    EXPECT_TRUE(noReadings.reads.empty());
    EXPECT_FALSE(noReadings.DateTime_NewestDateRetrieved.has_value());
}

TEST(DataExtraction, HeaderRows) {
    DataExtraction extraction;
    extraction.SerialNumber.Value = "E-1";
    extraction.ConsumptionUnits = "Gallons";
    extraction.TemperatureUnitName = "Celsius";
    extraction.PressureUnit = "Bar";
    // Called without records on purpose: the header must be complete even when there is no row.
    // The serial number passed here only fills a blank one.
    extraction.CalculateConsumption(900, std::nullopt, "60001234", Start);
    EXPECT_EQ(extraction.SerialNumber.Value, "E-1");  // kept: not blank
    auto names = [](const DataExtraction& e) {
        std::vector<std::string> out;
        for (const auto& row : e.properties()) out.push_back(row.Name + "=" + row.Value);
        return out;
    };
    const std::vector<std::string> base{
        "Serial Number=E-1",     "Interval Size=900 sec", "Oldest Date Retrieved=",    "Newest Date Retrieved=",
        "Intervals Extracted=0", "Exception Events=0",    "Consumption Units=Gallons", "Temperature Units=Celsius"};
    EXPECT_EQ(names(extraction), base);
    // The pressure unit was set from the start, but its row appears, as the last one, only once a
    // pressure sensor is reported.
    extraction.HasPressureSensor = true;
    auto withPressure = base;
    withPressure.push_back("Pressure Units=Bar");
    EXPECT_EQ(names(extraction), withPressure);
}

// Three days at eight-hour intervals across the start of summer time in Central Europe.
class DataExtractionGolden : public Testing::CentralEuropeanTimeTest {};

TEST_F(DataExtractionGolden, SmallDataLogOfThreeDays) {
    // The status carries over to later records, so the leak lasts until a record sends the other
    // field again.
    const auto leak = [](PelagonSubKeyValueBuilder& s) { s.Add(Key::MeterStatus, "2D0420"); };
    const auto clear = [](PelagonSubKeyValueBuilder& s) { s.Add(Key::MeterStatus, "2D0400"); };
    std::vector<Fill> records{
        Record(0, 123400,
               [&](PelagonSubKeyValueBuilder& s) {
                   // Sent once; the later records inherit the exponent -2, so their readings have
                   // two decimals.
                   AddByte(s, Key::MeterReadingIntegerResolution, 0xFE);
                   s.Add(Key::EncoderSerialNumber, "E-77");
                   clear(s);
                   AddByte(s, Key::WaterTemperature, 12);
               }),
        Record(8, 123525),
        Record(16, 123600, leak),
        Record(24, 123600, clear),
        Record(32, 123790, [](PelagonSubKeyValueBuilder& s) { AddByte(s, Key::WaterTemperature, 126); }),
        Record(40, 123912, [](PelagonSubKeyValueBuilder& s) { AddByte(s, Key::WaterTemperature, 13); }),
        Record(48, 124000),
        Record(56, 124001),
        Record(64, 124150),
    };
    DataExtraction extraction;
    extraction.Add(Decode(records));
    extraction.ConsumptionUnits = "Gallons";
    extraction.TemperatureUnitName = "Celsius";
    extraction.PressureUnit = "PSI";
    // 28800 seconds are the eight hours between records. Eight dials wrap at 10^8, far above these
    // readings.
    extraction.CalculateConsumption(28800, 8, "60001234", Start);

    // The second row belongs to the record at hour 16: 123600 - 123525 = 75 raw units, or 0.75.
    // The time printed is UTC.
    EXPECT_EQ(extraction.reads[1].ToString(), "03/30/2024 16:00:00 0.75");
    // The record at hour 8 sends no temperature, so 12 comes from the first record.
    EXPECT_EQ(extraction.reads[0].FluidTemperatureC, 12);
    // The indent passed to dump is part of the compared text; changing it breaks the match with
    // the golden file.
    Testing::ExpectGolden("domain/golden/SmallDataLogOfThreeDays.txt", extraction.ToJson().dump(1));
}

TEST(DataExtraction, OffsetWestOfUtcIsSigned) {
    // In this notation the number counts hours west of UTC, so "EST5" is UTC-5, with no summer
    // time. 02:00 UTC on 30 March is then 21:00 on the day before, and the offset must carry its
    // minus sign.
    Testing::ScopedTimeZone zone("EST5");
    const auto extraction = Extract({Record(0, 1000), Record(2, 1010)});
    ASSERT_EQ(extraction.reads.size(), 1u);
    EXPECT_EQ(extraction.reads[0].LocalDateTime, "03/29/2024 21:00");
    EXPECT_EQ(extraction.reads[0].LocalUtcOffset, "-05:00:00");
}
