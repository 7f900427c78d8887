// Data-log records: sub-key decoding, carry-over between records, the list's intake of packets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/DateTimeExtensions.hpp"
#include "domain/datalog/DataPoint.hpp"
#include "platform/model/DataPointSubKey.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Key = DataPointSubKey;
using Fill = std::function<void(PelagonSubKeyValueBuilder&)>;

namespace {

void AddByte(PelagonSubKeyValueBuilder& s, uint16_t key, uint8_t value) {
    s.Add(key, ValueWriter([value](IO::StreamBase& st) { st.WriteByte(value); }), 1);
}

// One received packet with one DataPoint parameter per record.
DataPointList Records(const std::vector<Fill>& records) {
    // All records share one packet and are decoded in the order of the vector. Carry-over depends
    // on that order.
    const auto packet = Testing::ReceivedPacket([&](PelagonPacketBuilder& b) {
        for (const auto& fill : records) b.Parameters.AddSubKey(PelagonCoreKey::DataPoint, fill);
    });
    DataPointList list;
    list.AddRangeFromPacket(*packet);
    return list;
}

// Builds a record with its own time stamp. `seconds` count from the start of the year 2000, so
// 86400 is midnight on 2 January 2000. `more` adds its sub-keys after the time.
Fill At(uint32_t seconds, const Fill& more = {}) {
    return [=](PelagonSubKeyValueBuilder& s) {
        s.Add(Key::TimeStamp, seconds);
        if (more) more(s);
    };
}

}  // namespace

TEST(DataPoint, DecodesEverySubKey) {
    const auto list = Records({[](PelagonSubKeyValueBuilder& s) {
        s.Add(Key::TimeStamp, uint32_t{86400});
        s.Add(Key::MeterReadingInt, uint32_t{123456});
        s.Add(Key::MeterReadingString, "0123456");
        s.Add(Key::MeterStatus, "298421");
        s.Add(Key::EncoderSerialNumber, "E-77");
        s.Add(Key::MeterReadingSecondary, uint32_t{42});
        s.Add(Key::EndpointBatteryPrimary, uint16_t{3600});
        s.Add(Key::EndpointBatterySecondary, uint16_t{3605});
        s.Add(Key::ValvePosition, uint16_t{95});
        s.Add(Key::ValveStatus, uint16_t{0x8044});
        s.Add(Key::EndpointStatus, uint16_t{0});
        s.Add(0x15, ValueWriter([](IO::StreamBase& st) { st.WriteUInt16(2); }), 2);
        AddByte(s, 0x18, 0);
        AddByte(s, Key::MeterReadingDialCount, 8);
        AddByte(s, Key::MeterTech, 3);
        AddByte(s, Key::WaterTemperature, 21);
        AddByte(s, Key::WaterPressureMinimum, 30);
        AddByte(s, Key::WaterPressureMaximum, 45);
        AddByte(s, Key::WaterPressureAverage, 38);
        AddByte(s, Key::MeterTemperature, 19);
        AddByte(s, Key::MeterReadingIntegerResolution, 0xFE);
        // Six different bytes, so checking the first and the last decoded field shows that they
        // are taken in order.
        s.Add(0x17, ValueWriter([](IO::StreamBase& st) { st.Write(std::vector<uint8_t>{1, 2, 3, 4, 5, 6}); }), 6);
        AddByte(s, Key::FlowRateMaximum, 80);
        // An unknown sub-key must be passed over without failing the record or starting another.
        AddByte(s, 0x30, 9);  // not a record field
    }});
    ASSERT_EQ(list.size(), 1u);
    const auto& p = list[0];
    EXPECT_EQ(p.DataPointTimeEpochOffset, 86400u);
    EXPECT_EQ(p.DataPointTime, DateTimeExtensions::FromVarnokTime(86400));
    EXPECT_EQ(p.ToString(), "01/02/2000 00:00:00");
    EXPECT_EQ(p.MeterReadingRaw, 123456u);
    EXPECT_EQ(p.MeterReadingString, "0123456");
    EXPECT_EQ(p.MeterSerialNumber, "E-77");
    EXPECT_EQ(p.MeterReadingSecondaryTotalizer, 42u);
    // The voltages are sent in thousandths, 3600 for 3.6. EXPECT_EQ asks for the exact double, so
    // a change in how the value is scaled can fail here through rounding alone.
    EXPECT_EQ(p.EndpointPrimaryVoltage, 3.6);
    EXPECT_EQ(p.EndpointSecondaryVoltage, 3.605);
    EXPECT_EQ(p.ValvePositionInteger, 95);
    // 0x8044 has three bits set, 0x8000, 0x40 and 0x04, and each gives one text. They are joined
    // by a comma without a space.
    EXPECT_EQ(p.ValveStatus, "Magnetic Tamper,Locally Actuated,Re-Home Required");
    EXPECT_EQ(p.OperatingMode, "Paused");
    // Compared with the helper's own answer, so this checks that the zero reaches the helper, not
    // how the text reads.
    EXPECT_EQ(p.EndpointStatus, PelagonHelper::HumanizeStatus(0));
    EXPECT_EQ(p.QuorinSensorStatus, PelagonHelper::HumanizeQuorinSensorStatus(0));
    // Kept as text, since the field also has to hold a phrase for a count that is not known.
    EXPECT_EQ(p.MeterReadingDialCount, "8");
    EXPECT_EQ(p.FluidTemperatureC, 21);
    EXPECT_EQ(p.FluidPressureMinimumValue, 30);
    EXPECT_EQ(p.FluidPressureMaximumValue, 45);
    EXPECT_EQ(p.FluidPressureAverageValue, 38);
    // Ordinary readings must leave both fault flags down; the fault values have tests of their
    // own.
    EXPECT_FALSE(p.FluidTemperatureSensorException);
    EXPECT_FALSE(p.FluidPressureSensorException);
    EXPECT_EQ(p.MeterAmbientTemperature, "19 °C");
    EXPECT_EQ(p.FlowRateMaximum, "80 %");
    EXPECT_EQ(p.QuorinAnalogStatus.MinimumStage1GainStatusR1, 1);
    EXPECT_EQ(p.QuorinAnalogStatus.AverageStage1GainStatusGM1, 6);
    // 123456 x 10^-2.
    EXPECT_EQ(p.ResolutionExponent, -2);
    EXPECT_DOUBLE_EQ(*p.MeterReadingFull(), 1234.56);
    EXPECT_EQ(p.ResolutionDecimals(), 2);
    EXPECT_DOUBLE_EQ(p.ResolutionMultiplier(), 0.01);
    // Technology 3 (XLCD) lets the model code decide: 41 is a Kavlo meter.
    ASSERT_NE(p.MeterStatus, nullptr);
    // The model code is the first byte of the status field: 0x29 in "298421" is 41.
    EXPECT_TRUE(p.MeterStatus->IsValid);
    EXPECT_TRUE(p.MeterStatus->IsKavlo);
}

TEST(DataPoint, ResolutionAndDialCount) {
    // A negative exponent gives decimals: -2 makes 1234.56. A positive one only scales up: 3 makes
    // 123456000 with no decimals. A missing one counts as 0 and leaves the reading as it is.
    struct Case {
        std::optional<uint8_t> exponent;
        double full;
        int decimals;
    } cases[] = {{0xFE, 1234.56, 2}, {3, 123456000.0, 0}, {std::nullopt, 123456.0, 0}};
    for (const auto& c : cases) {
        const auto list = Records({At(1, [&](PelagonSubKeyValueBuilder& s) {
            s.Add(Key::MeterReadingInt, uint32_t{123456});
            if (c.exponent) AddByte(s, Key::MeterReadingIntegerResolution, *c.exponent);
            // 0xFF is not a count of 255 dials but stands for none known, and gives a phrase
            // instead of a number.
            AddByte(s, Key::MeterReadingDialCount, 0xFF);
        })});
        ASSERT_EQ(list.size(), 1u);
        EXPECT_DOUBLE_EQ(*list[0].MeterReadingFull(), c.full);
        EXPECT_EQ(list[0].ResolutionDecimals(), c.decimals);
        EXPECT_EQ(list[0].MeterReadingDialCount, "Unknown or Invalid");
    }
    // Without a raw reading there is no full reading, rather than 0, which would look like a real
    // meter value.
    EXPECT_FALSE(DataPoint().MeterReadingFull().has_value());
    EXPECT_EQ(DataPoint().ToString(), "No date");
}

TEST(DataPointList, RecordsCarryOverWhatTheyDoNotRepeat) {
    const auto list = Records({
        [](PelagonSubKeyValueBuilder& s) { s.Add(Key::MeterReadingInt, uint32_t{1}); },  // no time: dropped
        At(100,
           [](PelagonSubKeyValueBuilder& s) {
               s.Add(Key::MeterReadingInt, uint32_t{1000});
               s.Add(Key::MeterStatus, "0100FF");
               AddByte(s, Key::WaterTemperature, 20);
           }),
        // No time stamp of its own: takes the previous one. 126: sensor fault, reading kept.
        [](PelagonSubKeyValueBuilder& s) {
            // Differs from the dropped record only in having one before it whose time it can take.
            s.Add(Key::MeterReadingInt, uint32_t{1100});
            AddByte(s, Key::WaterTemperature, 126);
        },
        // Storage mode: no reading, no fault; a blank status keeps the previous field.
        At(300,
           [](PelagonSubKeyValueBuilder& s) {
               AddByte(s, Key::WaterTemperature, 125);
               s.Add(Key::MeterStatus, "  ");
           }),
    });
    // Four records go in and three come out, so the indexes below are one behind the order of
    // sending.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].MeterReadingRaw, 1000u);
    EXPECT_EQ(list[1].DataPointTimeEpochOffset, 100u);
    EXPECT_EQ(list[1].MeterReadingRaw, 1100u);
    EXPECT_EQ(list[1].FluidTemperatureC, 20);
    EXPECT_TRUE(list[1].FluidTemperatureSensorException);
    // The last record sends no reading and repeats 1100 from the one before it.
    EXPECT_EQ(list[2].MeterReadingRaw, 1100u);
    // The temperature sent at 100 survives two records in a row, since neither 126 nor 125 is
    // stored as a reading.
    EXPECT_EQ(list[2].FluidTemperatureC, 20);
    // The fault flag does not carry over with the temperature: 125 is no fault, so the flag is
    // down again.
    EXPECT_FALSE(list[2].FluidTemperatureSensorException);
    // The raw text is stored as sent, even when blank, while the decoded status still comes from
    // "0100FF". The two fields can therefore disagree.
    EXPECT_EQ(list[2].MeterStatusString, "  ");
    ASSERT_NE(list[2].MeterStatus, nullptr);
    EXPECT_EQ(list[2].MeterStatus->MeterModel, "Drissel LCD Meter Model 1");
}

TEST(DataPointList, PressureSubKeysShareOneFlag) {
    // Each pressure sub-key sets the shared flag anew, so the last one sent decides: 254 then 30
    // ends without a fault, 30 then 254 with one. 252 and 253 store no value and raise no fault.
    // 251 is still stored as a pressure, and 0 is a real reading, not a missing one.
    struct Case {
        uint8_t minimum, average;
        bool flag;
        std::optional<uint8_t> storedMinimum, storedAverage;
    } cases[] = {{254, 30, false, std::nullopt, 30},
                 {30, 254, true, 30, std::nullopt},
                 {252, 253, false, std::nullopt, std::nullopt},
                 {251, 0, false, 251, 0}};
    for (const auto& c : cases) {
        const auto list = Records({At(1, [&](PelagonSubKeyValueBuilder& s) {
            // The minimum must be added before the average, because the expected flags depend on
            // which comes last.
            AddByte(s, Key::WaterPressureMinimum, c.minimum);
            AddByte(s, Key::WaterPressureAverage, c.average);
        })});
        ASSERT_EQ(list.size(), 1u);
        // The casts make the bytes print as numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(list[0].FluidPressureSensorException, c.flag) << int(c.minimum) << " " << int(c.average);
        EXPECT_EQ(list[0].FluidPressureMinimumValue, c.storedMinimum);
        EXPECT_EQ(list[0].FluidPressureAverageValue, c.storedAverage);
    }
}

TEST(DataPointList, TakesOnlyDataPointParametersWithValues) {
    const auto packet = Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        // The same kind of record under another parameter key, which must not be taken for data.
        b.Parameters.AddSubKey(PelagonCoreKey::DataPointRequest, At(5));
        // A parameter without a value adds no record and must not stop the intake of the next one.
        b.Parameters.Add(PelagonCoreKey::DataPoint);  // empty value
        b.Parameters.AddSubKey(PelagonCoreKey::DataPoint, At(7));
    });
    DataPointList list;
    list.AddRangeFromPacket(*packet);
    ASSERT_EQ(list.size(), 1u);
    // The time tells which parameter was taken: 7 is the last one, 5 would be the request.
    EXPECT_EQ(list[0].DataPointTimeEpochOffset, 7u);
}
