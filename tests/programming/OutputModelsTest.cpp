// Meter size lookups, the analog output's full-scale flow and the temperature alarm limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "domain/extensions/EnumExtensions.hpp"
#include "programming/Lookups.hpp"
#include "programming/OutputModels.hpp"
#include "programming/ThreeWireChannelParameter.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Varnok::Pelagon::PelagonPacket;
using Varnok::Pelagon::PelagonPacketBuilder;
using Bytes = std::vector<uint8_t>;

namespace {

// Each pair becomes one entry, in list order, so a test can repeat a key or mix keys in one
// packet. The writer holds its own copy of the bytes and so does not depend on the loop variable
// when the builder runs it.
std::shared_ptr<PelagonPacket> PacketOf(const std::vector<std::pair<uint16_t, Bytes>>& entries) {
    return ReceivedPacket([&](PelagonPacketBuilder& b) {
        for (const auto& [key, value] : entries)
            b.Parameters.Add(
                key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    });
}

// A unit or channel word, then a float, least significant byte first.
Bytes WordAndFloat(uint16_t word, float value) {
    // Copying the bits keeps the float's encoding; a numeric cast would turn 0.5 into 0.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Word 1 with 0.5f, whose bits are 0x3F000000, gives 01 00 00 00 00 3F.
    return {static_cast<uint8_t>(word),      static_cast<uint8_t>(word >> 8),  static_cast<uint8_t>(bits),
            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

// Casting from int lets the tests pass codes that the lookups reject, such as Unit(7), next to
// valid ones.
constexpr auto Size = [](int code) { return static_cast<MeterSize>(code); };
constexpr auto Unit = [](int code) { return static_cast<VolumeUnit>(code); };
using Analog = AnalogOutputScalingMaximumMeasurementModel;

}  // namespace

TEST(Lookups, AnswerInTheBaseUnitOrConverted) {
    // In the table's own base unit the stored number comes back unconverted, so exact equality on
    // doubles holds here.
    EXPECT_EQ(Lookups::NominalFlowRate()(Size(4), VolumeUnit::CubicMeters), 0.00189271);
    EXPECT_EQ(Lookups::SMOC()(Size(4), VolumeUnit::USGallons), 30.0);
    EXPECT_EQ(Lookups::SMOC()(Size(17), VolumeUnit::USGallons), 5500.0);
    // Conversion goes through litres: 30 gallons times 3.78541 is 113.5623 litres.
    EXPECT_NEAR(*Lookups::SMOC()(Size(4), VolumeUnit::Liters), 30 * 3.78541, 1e-9);
    EXPECT_NEAR(*Lookups::NominalFlowRate()(Size(4), VolumeUnit::Liters), 1.89271, 1e-9);
    // Litres are then divided by the target's factor: 113.5623 / 1233481.84 is about 9.2e-5, hence
    // the very small tolerance.
    EXPECT_NEAR(*Lookups::SMOC()(Size(4), VolumeUnit::AcreFeet), 30.0 * 3.78541 / 1233481.84, 1e-15);
    // A unit without a litre factor passes the value through.
    EXPECT_EQ(Lookups::SMOC()(Size(4), VolumeUnit::OilBarrel), 30.0 * 3.78541);
    EXPECT_EQ(Lookups::SMOC().BaseUnit(), VolumeUnit::USGallons);
    EXPECT_EQ(Lookups::NominalFlowRate().BaseUnit(), VolumeUnit::CubicMeters);
}

TEST(Lookups, MissingSizeOrUndefinedUnitGivesNothing) {
    // Size 9 has no nominal flow, although its capacity is known; the analog output's range and
    // default differ for it because of this.
    EXPECT_FALSE(Lookups::NominalFlowRate()(Size(9), VolumeUnit::CubicMeters));
    EXPECT_FALSE(Lookups::SMOC()(MeterSize::sCustom, VolumeUnit::USGallons));
    EXPECT_FALSE(Lookups::SMOC()(Size(4), Unit(7)));
    EXPECT_FALSE(Lookups::SMOC()(Size(4), Unit(13)));
    // Unknown counts as a unit here, so unlike codes 7 and 13 it still yields a value.
    EXPECT_TRUE(Lookups::SMOC()(Size(4), VolumeUnit::Unknown));
}

TEST(AnalogOutputModel, ConvertsBetweenStoredAndPerMinuteValues) {
    Analog model;
    // With nothing stored the getter returns an empty optional, whichever unit is asked for.
    EXPECT_FALSE(model.MaximumMeasurement(VolumeUnit::CubicMeters));
    EXPECT_FALSE(model.MaximumMeasurement(VolumeUnit::USGallons));

    model.OutputScalingMaximumMeasurement = 0.01f;
    // The stored value is in cubic metres per second: 0.01 * 60 = 0.6 per minute.
    EXPECT_NEAR(*model.MaximumMeasurement(VolumeUnit::CubicMeters), 0.6f, 1e-6);
    // 0.6 cubic metres are 600 litres, and 600 / 3.78541 = 158.503 gallons.
    EXPECT_NEAR(*model.MaximumMeasurement(VolumeUnit::USGallons), 158.503f, 1e-3);

    model.ChannelId = 3;
    model.SetMaximumMeasurement(100, VolumeUnit::USGallons);
    // The setter runs the same steps backwards: 100 gallons are 0.378541 cubic metres, and a
    // sixtieth of that is 0.006309.
    EXPECT_NEAR(*model.OutputScalingMaximumMeasurement, 0.006309, 1e-6);
    EXPECT_NEAR(*model.MaximumMeasurement(VolumeUnit::USGallons), 100.0f, 1e-3);
    // Setting the flow must leave the channel alone.
    EXPECT_EQ(model.ChannelId, 3);

    // Setting and reading back in the same unit has to return the input. The tolerance is
    // relative, 4.25e-5 for 42.5, because the value passes through a float on the way.
    for (const auto unit : {VolumeUnit::CubicMeters, VolumeUnit::Liters, VolumeUnit::CubicFeet, VolumeUnit::USGallons,
                            VolumeUnit::ImperialGallons}) {
        model.SetMaximumMeasurement(42.5f, unit);
        EXPECT_NEAR(*model.MaximumMeasurement(unit), 42.5f, 42.5f * 1e-6f) << static_cast<int>(unit);
    }
}

TEST(AnalogOutputModel, OffersRangeAndDefaultPerMeterSize) {
    // The limits follow from the capacity of 30 gallons for size 4: 0.3 * 30 = 9 here and 1.2 * 30
    // = 36 for the maximum.
    EXPECT_NEAR(*Analog::MaximumMeasurementMin(Size(4), VolumeUnit::USGallons), 9.0f, 1e-5);
    EXPECT_NEAR(*Analog::MaximumMeasurementMax(Size(4), VolumeUnit::USGallons), 36.0f, 1e-5);
    // The default comes from the nominal flow instead, 0.00189271 cubic metres per second times
    // 60, or 113.5626 litres per minute.
    EXPECT_NEAR(*Analog::MaximumMeasurementDefault(Size(4), VolumeUnit::CubicMeters), 0.00189271f * 60, 1e-7);
    EXPECT_NEAR(*Analog::MaximumMeasurementDefault(Size(4), VolumeUnit::Liters), 113.5626f, 1e-3);
    // Size 9 stands in the capacity table only.
    EXPECT_TRUE(Analog::MaximumMeasurementMin(Size(9), VolumeUnit::USGallons));
    EXPECT_TRUE(Analog::MaximumMeasurementMax(Size(9), VolumeUnit::USGallons));
    // No nominal flow means no default, even where a range exists.
    EXPECT_FALSE(Analog::MaximumMeasurementDefault(Size(9), VolumeUnit::USGallons));
    // These sizes are in neither table, so all three functions return an empty optional.
    for (const auto size : {MeterSize::sCustom, Size(7), MeterSize::Unknown}) {
        EXPECT_FALSE(Analog::MaximumMeasurementMin(size, VolumeUnit::USGallons));
        EXPECT_FALSE(Analog::MaximumMeasurementMax(size, VolumeUnit::USGallons));
        EXPECT_FALSE(Analog::MaximumMeasurementDefault(size, VolumeUnit::USGallons));
    }
    // A known size does not help when the unit is undefined.
    EXPECT_FALSE(Analog::MaximumMeasurementMin(Size(4), Unit(7)));
    EXPECT_FALSE(Analog::MaximumMeasurementDefault(Size(4), Unit(8)));
}

TEST(AnalogOutputModel, DecodesTheFirstEntryOfAPacketOrAnyParameter) {
    // Both entries carry the model's key; the packet constructor stops at the first, so channel 2
    // never shows.
    const Analog model(PacketOf({{0x0C88, WordAndFloat(1, 0.5f)}, {0x0C88, WordAndFloat(2, 0.25f)}}));
    EXPECT_EQ(model.ChannelId, 1);
    EXPECT_EQ(model.OutputScalingMaximumMeasurement, 0.5f);
    EXPECT_NE(model.Packet, nullptr);

    // Built straight from a parameter, this model does not check the key: 0x0F01 decodes just as
    // 0x0C88 does.
    const Analog other(ReceivedParameter(0x0F01, WordAndFloat(7, 1.5f)));
    EXPECT_EQ(other.ChannelId, 7);
    EXPECT_EQ(other.OutputScalingMaximumMeasurement, 1.5f);

    // A short value reads its missing bytes as 0xFF.
    const Analog shortValue(ReceivedParameter(0x0C88, {0x01}));
    // The one byte present is the low one, so the word becomes 0xFF01.
    EXPECT_EQ(shortValue.ChannelId, 0xFF01);
    // Four missing bytes make the bits 0xFFFFFFFF, which is a NaN; an equality check could not
    // confirm that.
    EXPECT_TRUE(std::isnan(*shortValue.OutputScalingMaximumMeasurement));

    // Searching a packet does go by key, so an entry under another key leaves the channel empty.
    EXPECT_FALSE(Analog(PacketOf({{0x0F01, {1, 0}}})).ChannelId);
}

TEST(TemperatureAlarmLimits, DecodeTheirOwnKeyOnlyAndTheLastEntryHolds) {
    // The low limit's entry sits between two high ones, so both models must pick out their own key
    // from the same packet.
    const HighTemperatureAlarmLimitModel high(PacketOf(
        {{0x00A1, WordAndFloat(0, 40.0f)}, {0x00A0, WordAndFloat(1, 5.0f)}, {0x00A1, WordAndFloat(1, 99.5f)}}));
    EXPECT_EQ(high.Unit, 0);  // the packet constructor decodes the first entry only
    EXPECT_EQ(high.HighTemperatureLimit, 40.0f);
    HighTemperatureAlarmLimitModel processed;
    // Process walks the whole packet and lets each matching entry overwrite the one before: 0 and
    // 40 first, then 1 and 99.5.
    processed.Process(high.Packet);
    EXPECT_EQ(processed.Unit, 1);
    EXPECT_EQ(processed.HighTemperatureLimit, 99.5f);
    EXPECT_EQ(processed.UnitEnum(), Units::TemperatureUnits::Fahrenheit);

    const LowTemperatureAlarmLimitModel low(high.Packet);
    EXPECT_EQ(low.LowTemperatureLimit, 5.0f);
    // A later reader of the parameter starts again at the unit.
    EXPECT_EQ(low.Parameter->Data->ReadUInt16(), 1);

    // Unlike the analog model, this one checks the key of a single parameter and on a mismatch
    // leaves every field unset.
    const LowTemperatureAlarmLimitModel otherKey(ReceivedParameter(0x00A1, WordAndFloat(0, 1.0f)));
    EXPECT_FALSE(otherKey.Unit);
    EXPECT_FALSE(otherKey.LowTemperatureLimit);
    EXPECT_EQ(otherKey.Parameter, nullptr);
}

TEST(TemperatureAlarmLimits, UnitEnumKeepsTheRawCodeButNamesOnlyMembers) {
    LowTemperatureAlarmLimitModel model;
    // An unset unit maps to Unknown as well, not to code 0.
    EXPECT_EQ(model.UnitEnum(), Units::TemperatureUnits::Unknown);
    // Codes 3 and 255 name no member, so the enum falls back to Unknown while the raw word stays
    // as received.
    for (const auto& [code, expected] :
         {std::pair{3, Units::TemperatureUnits::Unknown}, std::pair{255, Units::TemperatureUnits::Unknown},
          std::pair{2, Units::TemperatureUnits::Kelvin}, std::pair{1, Units::TemperatureUnits::Fahrenheit}}) {
        model.Unit = static_cast<uint16_t>(code);
        EXPECT_EQ(model.UnitEnum(), expected) << code;
        EXPECT_EQ(model.Unit, code);
    }
    EXPECT_EQ(Ostrel::Domain::Extensions::GetAbbreviation(Units::TemperatureUnits::Celsius), "\u00B0C");
    EXPECT_EQ(Ostrel::Domain::Extensions::GetDescription(Units::TemperatureUnits::Kelvin), "Kelvin");
}

TEST(ThreeWireChannelParameter, ShowsTheDigitsFromTheEncoder) {
    Varnok::Pelagon::Model::ThreeWireChannelModel channel;
    channel.DialCount = 6;
    const auto parameter = ToDeviceParameter(channel);
    EXPECT_EQ(parameter->Name, "Encoder.Parameter.Digits-from-Encoder");
    EXPECT_EQ(parameter->Group, "Encoder");
    EXPECT_EQ(parameter->OrderGroup, 500);
    EXPECT_EQ(parameter->ValueType, "string");
    EXPECT_EQ(parameter->Value, "6");
    // A missing dial count shows as an empty text, not as "0".
    channel.DialCount.reset();
    EXPECT_EQ(ToDeviceParameter(channel)->Value, "");
}
