// The electronic meter's alarm parameters: configurations enable and time
// them, limit keys give them thresholds in the meter's own units.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/RecordingReadResponse.hpp"
#include "domain/mapping/KavloAlarmsMapper.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Ostrel::Mapping;
using Varnok::Ostrel::Parameters;
using Varnok::Ostrel::Model::KavloAlarm;
using Varnok::Ostrel::Model::KavloAlarmDeviceParameter;
using Varnok::Testing::ReceivedParameter;
namespace PM = Varnok::Pelagon::Model;
using Bytes = std::vector<uint8_t>;
using TestResponse = Varnok::Testing::RecordingReadResponse;

namespace {

// Builds one sub key as its number, its length and then its bytes. The length is a single byte, so
// a value may not exceed 255 bytes.
Bytes SubKey(uint8_t number, const Bytes& value) {
    Bytes out{number, static_cast<uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
// Lowest byte first: 3600, which is 0x0E10, becomes 10 0E 00 00.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Sub key 1 carries the alarm index, 2 the configuration and 4 the clear duration. Sub key 3 is
// fixed at 5, a value that differs from the durations expected below, so mixing up the two would
// show.
Bytes Configuration(uint8_t index, uint8_t configuration, uint32_t clearDuration) {
    return Join({SubKey(1, {index}), SubKey(2, {configuration}), SubKey(3, U32(5)), SubKey(4, U32(clearDuration))});
}

// A limit value: the unit code, then the 32-bit float.
Bytes Limit(uint16_t unit, float value) {
    // The float's bits are copied with memcpy, as reading them through a cast pointer would break
    // the aliasing rules. 1.0f has the bits 0x3F800000 and is sent as 00 00 80 3F.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Join({{uint8_t(unit), uint8_t(unit >> 8)}, U32(bits)});
}

// Maps one configuration into the response. The defaults give an enabled alarm with a clear
// duration of 0, which is enough for the limit tests; those call this before MapLimit, because a
// limit needs an enabled alarm to attach to.
void Configure(TestResponse& response, uint8_t index, uint8_t configuration = 1, uint32_t clearDuration = 0) {
    KavloAlarmsMapper().Map(ReceivedParameter(0x1A05, Configuration(index, configuration, clearDuration)), response);
}

// Maps one limit onto the named alarm. The flag, not the key, chooses between the high and the low
// limit.
void MapLimit(TestResponse& response, uint16_t key, std::string_view alarm, bool high, uint16_t unit, float value) {
    AlarmLimitsMapper(alarm, high).Map(ReceivedParameter(key, Limit(unit, value)), response);
}

// Gives the single alarm in the response. With no parameter, at(0) throws, and with another
// parameter type the cast to a reference throws, so a test can't go on with a bad object. The
// result refers into the response and must not outlive it.
const KavloAlarmDeviceParameter& Only(const TestResponse& response) {
    EXPECT_EQ(response.parameters.size(), 1u);
    return dynamic_cast<const KavloAlarmDeviceParameter&>(*response.parameters.at(0));
}

}  // namespace

TEST(KavloAlarmsMapper, ConfigurationsEnableAndTimeTheirAlarm) {
    // All rows send a clear duration of 3600, but it is expected only where it applies: the
    // empty-pipe alarm has none, and neither has a disabled alarm. Configuration 0x03 enables just
    // like 0x01. Decimals are known at this stage for temperature (1) and pressure (4); for the
    // others they stay unset.
    const struct {
        uint8_t index;
        uint8_t configuration;
        const char* name;
        bool enabled;
        std::optional<uint32_t> duration;
        std::optional<int32_t> decimals;
    } cases[] = {
        {0, 0x01, "Meter.Parameter.Alarms.Empty-Pipe", true, std::nullopt, std::nullopt},
        {4, 0x01, "Meter.Parameter.Alarms.Reverse-Flow", true, 3600u, std::nullopt},
        {4, 0x00, "Meter.Parameter.Alarms.Reverse-Flow", false, std::nullopt, std::nullopt},
        {1, 0x03, "Meter.Parameter.Alarms.Temperature", true, 3600u, 1},
        {8, 0x01, "Meter.Parameter.Alarms.Pressure", true, 3600u, 4},
        {9, 0x01, "Meter.Parameter.Alarms.Exceeding-Max-Flow", true, 3600u, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new response for each row, since alarms collect in it and Only accepts just one.
        TestResponse response;
        Configure(response, c.index, c.configuration, 3600);
        const auto& alarm = Only(response);
        EXPECT_EQ(alarm.Name, c.name);
        EXPECT_EQ(alarm.Group, "Alarms");
        EXPECT_EQ(alarm.OrderGroup, 1000);
        EXPECT_EQ(alarm.ValueType, "alarm");
        ASSERT_TRUE(alarm.Value);
        EXPECT_EQ(alarm.Value->Enabled, c.enabled);
        EXPECT_EQ(alarm.Value->Duration, c.duration);
        EXPECT_EQ(alarm.Value->Decimals, c.decimals);
        // A configuration alone brings neither limits nor a unit; those come from the limit keys.
        EXPECT_FALSE(alarm.Value->HighLimit || alarm.Value->LowLimit || alarm.Value->Unit);
    }
}

TEST(KavloAlarmsMapper, OneAlarmPerIndexAndNoneForAnUnknownIndex) {
    TestResponse response;
    Configure(response, 4, 0x01, 60);
    // Index 10 belongs to no alarm and adds nothing, so the count stays at one.
    Configure(response, 10);
    // A second configuration for index 4 replaces the first one's state; as it disables the alarm,
    // the earlier duration of 60 is gone too.
    Configure(response, 4, 0x00, 60);
    EXPECT_FALSE(Only(response).Value->Enabled);
    EXPECT_FALSE(Only(response).Value->Duration);

    // The rows lack, in turn, sub key 4, the content of sub key 2, sub key 1, and everything. A
    // sub key that is present but empty counts as missing.
    const Bytes missing[] = {
        Join({SubKey(1, {0}), SubKey(2, {1}), SubKey(3, U32(5))}),
        Join({SubKey(1, {0}), SubKey(2, {}), SubKey(4, U32(5))}),
        Join({SubKey(2, {1}), SubKey(4, U32(5))}),
        {},
    };
    for (const auto& value : missing) {
        SCOPED_TRACE(testing::PrintToString(value));
        TestResponse other;
        EXPECT_THROW(KavloAlarmsMapper().Map(ReceivedParameter(0x1A05, value), other), KeyNotFoundException);
        // The exception comes before anything is added, so a broken configuration leaves no
        // half-filled alarm.
        EXPECT_TRUE(other.parameters.empty());
    }
}

TEST(KavloAlarmsMapper, TemperatureLimitsTakeTheFluidChannelsUnit) {
    TestResponse response;
    auto temperature = std::make_shared<PM::TemperatureModel>();
    // Fluid channel 0 in Fahrenheit.
    temperature->AddChannel(ReceivedParameter(0x38, Join({SubKey(1, {0}), SubKey(7, {1, 0})})));
    // The model goes in before the limit is mapped, because the limit takes its target unit from
    // it.
    response.AddValue(temperature);
    Configure(response, 1);
    // Unit code 0 is Celsius here: 25 * 9 / 5 + 32 gives the 77 expected below.
    MapLimit(response, 0xA1, Parameters::MeterAlarmsTemperature, true, 0, 25.0f);
    const auto& alarm = *Only(response).Value;
    EXPECT_EQ(alarm.HighLimit, 77.0f);
    EXPECT_FALSE(alarm.LowLimit);
    EXPECT_EQ(alarm.Unit, "\u00B0F");
    EXPECT_EQ(alarm.Decimals, 1);

    // Without a temperature model the limit keeps its value and its own unit's name.
    TestResponse bare;
    Configure(bare, 1);
    MapLimit(bare, 0xA0, Parameters::MeterAlarmsTemperature, false, 1, 12.34f);
    EXPECT_EQ(Only(bare).Value->LowLimit, 12.3f);
    EXPECT_EQ(Only(bare).Value->Unit, "Fahrenheit");
}

TEST(KavloAlarmsMapper, PressureLimits) {
    // Before its configuration, or for a disabled alarm, a limit is ignored.
    for (const uint8_t configuration : {uint8_t{0xFF}, uint8_t{0x00}}) {
        TestResponse response;
        // 0xFF is only a marker for sending no configuration at all; with 0x00 the alarm is there
        // but disabled.
        if (configuration == 0x00) Configure(response, 8, configuration);
        MapLimit(response, 0xA5, Parameters::MeterAlarmsPressure, true, 0, 3.0f);
        // Enabling the alarm afterwards doesn't bring the earlier limit back, so the order of
        // configuration and limit matters.
        Configure(response, 8);
        EXPECT_EQ(Only(response).Value->HighLimit, std::nullopt);
        EXPECT_TRUE(Only(response).Value->Enabled);
    }

    // No pressure sensor: the value rounded to four places, no unit.
    TestResponse plain;
    Configure(plain, 8);
    MapLimit(plain, 0xA4, Parameters::MeterAlarmsPressure, false, 0, 12.34567f);
    EXPECT_EQ(Only(plain).Value->LowLimit, 12.3457f);
    EXPECT_FALSE(Only(plain).Value->Unit);
    EXPECT_EQ(Only(plain).Value->Decimals, 4);

    // With a sensor: from bar into the pressure channel's unit.
    TestResponse sensed;
    // The pressure case needs two models in the response: the functional type, standing for the
    // sensor, and the pressure channel that supplies the unit.
    sensed.AddValue(std::make_shared<PM::QuorinFunctionalTypeModel>(uint16_t{0x8001}));
    auto pressure = std::make_shared<PM::PressureModel>();
    pressure->AddChannel(ReceivedParameter(0x39, Join({SubKey(1, {0}), SubKey(7, {1, 0})})));
    sensed.AddValue(pressure);
    Configure(sensed, 8);
    MapLimit(sensed, 0xA5, Parameters::MeterAlarmsPressure, true, 0, 2.0f);
    EXPECT_EQ(Only(sensed).Value->Unit, "PSI");
    // 29.0075476 psi is rounded as the float's seven digits, 29.00755: to even, 29.0076.
    EXPECT_EQ(Only(sensed).Value->HighLimit, 29.0076f);
}

TEST(KavloAlarmsMapper, FlowAndTotalLimitsTakeTheMetersUnits) {
    TestResponse leak;
    // Channel 0 uses unit code 0, the same as the limit below, so the value is only rounded, from
    // 0.123 to 0.12.
    const auto rate =
        std::make_shared<PM::FlowRateModel>(ReceivedParameter(0x31, Join({SubKey(1, {0}), SubKey(7, {0, 0})})));
    leak.AddValue(rate);
    Configure(leak, 5);
    MapLimit(leak, 0xA7, Parameters::MeterAlarmsSuspectedLeak, true, 0, 0.123f);
    EXPECT_EQ(Only(leak).Value->HighLimit, 0.12f);
    EXPECT_EQ(Only(leak).Value->Unit, rate->UnitName());
    EXPECT_EQ(Only(leak).Value->Decimals, 2);

    // No channel-0 rate: value and unit stay as they came.
    TestResponse noRate;
    Configure(noRate, 5);
    MapLimit(noRate, 0xA6, Parameters::MeterAlarmsSuspectedLeak, false, 0, 0.125f);
    // 0.125 is exact in binary and lies halfway between two results; it goes to the even digit,
    // 0.12, where rounding away from zero would give 0.13.
    EXPECT_EQ(Only(noRate).Value->LowLimit, 0.12f);
    EXPECT_FALSE(Only(noRate).Value->Unit);

    TestResponse total;
    auto totalizer = std::make_shared<PM::FlowTotalizerModel>();
    totalizer->Unit = PM::VolumeUnit::USGallons;
    total.AddValue(totalizer);
    Configure(total, 4, 1, 10);
    // Code 4 is US gallons, as in the totalizer, so 10.555 is only rounded to two places.
    MapLimit(total, 0xA8, Parameters::MeterAlarmsReverseFlow, true, 4, 10.555f);
    EXPECT_EQ(Only(total).Value->HighLimit, 10.56f);
    EXPECT_EQ(Only(total).Value->Unit, "US Gallons");
    // Code 0 is litres, and 37.8541178 litres divided by 3.785411784 is 10 gallons. The key is the
    // same as before, but the flag makes it the low limit, and the high limit set earlier has to
    // survive.
    MapLimit(total, 0xA8, Parameters::MeterAlarmsReverseFlow, false, 0, 37.8541178f);
    EXPECT_NEAR(*Only(total).Value->LowLimit, 10.0f, 0.001f);
    EXPECT_EQ(Only(total).Value->HighLimit, 10.56f);

    // A key that is no limit maps nothing.
    MapLimit(total, 0xA9, Parameters::MeterAlarmsReverseFlow, true, 4, 99.0f);
    EXPECT_EQ(Only(total).Value->HighLimit, 10.56f);
}

// A limit sent in another unit than the meter's is shown in the meter's unit.
TEST(KavloAlarmsMapper, LimitsInAnotherUnitTakeTheMetersUnit) {
    // One limit with the unit it is sent in, the unit the meter uses, and the value and unit name
    // expected after conversion.
    struct Case {
        const char* what;
        uint16_t meterUnit;  // the channel-0 rate's code, or the totalizer's volume unit
        uint16_t key;
        uint16_t unit;
        float value;
        float limit;
        // Compared exactly: the names of rate units carry trailing blanks, those of volume units
        // don't.
        const char* shown;
    };
    // Each row crosses two units and is rounded to two places: 1 litre per second times 3600 is
    // 3600 per hour, 90 per minute divided by 60 is 1.5 per second, and 1000 US gallons are 3.785
    // cubic metres, shown as 3.79.
    const Case cases[] = {
        {"leak, litres per second as per hour", 2, 0xA7, 0, 1.0f, 3600.0f, "Liters per Hour            "},
        {"no usage, litres per minute as per second", 0, 0xA6, 1, 90.0f, 1.5f, "Liters per Second          "},
        {"high flow, cubic metres per hour as gallons per minute", 10, 0xA3, 5, 1.0f, 4.4f,
         "Gallons per Minute         "},
        {"low flow, gallons per minute as cubic metres per hour", 5, 0xA2, 10, 100.0f, 22.71f,
         "Cubic Meters per Hour      "},
        {"reverse total, cubic metres as litres", 0, 0xA8, 2, 2.5f, 2500.0f, "Liters"},
        {"reverse total, US gallons as cubic metres", 2, 0xA8, 4, 1000.0f, 3.79f, "Cubic Meters"},
        {"reverse total, litres as imperial gallons", 6, 0xA8, 0, 45.4609f, 10.0f, "Imperial Gallons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestResponse response;
        // 0xA8 is the one key here that limits a volume, so it needs a totalizer in the response;
        // the others limit a rate and need a channel-0 flow rate.
        const bool total = c.key == 0xA8;
        if (total) {
            auto totalizer = std::make_shared<PM::FlowTotalizerModel>();
            totalizer->Unit = static_cast<PM::VolumeUnit>(c.meterUnit);
            response.AddValue(totalizer);
        } else {
            response.AddValue(std::make_shared<PM::FlowRateModel>(ReceivedParameter(
                0x31, Join({SubKey(1, {0}), SubKey(7, {uint8_t(c.meterUnit), uint8_t(c.meterUnit >> 8)})}))));
        }
        // The alarm name and the index configured next must belong together, 4 for reverse flow
        // and 5 for the suspected leak. The high and low flow keys are mapped onto the leak alarm
        // too, since these rows are about the unit conversion.
        const auto alarm = total ? Parameters::MeterAlarmsReverseFlow : Parameters::MeterAlarmsSuspectedLeak;
        Configure(response, total ? 4 : 5, 1, 10);
        // Keys 0xA3, 0xA7 and 0xA8 are taken as upper limits, 0xA2 and 0xA6 as lower ones; the
        // same flag later picks the field to compare.
        const bool high = c.key == 0xA3 || c.key == 0xA7 || c.key == 0xA8;
        MapLimit(response, c.key, alarm, high, c.unit, c.value);
        const auto& value = *Only(response).Value;
        EXPECT_EQ(high ? value.HighLimit : value.LowLimit, c.limit);
        EXPECT_EQ(value.Unit, c.shown);
        EXPECT_EQ(value.Decimals, 2);
    }
}
