// The model base, its display helpers, the unit enumerations and conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/extensions/EnumExtensions.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/model/UnitValueSubKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;

namespace {

// Rewinds first, so the answer does not depend on where an earlier reader left the stream. Data is
// shared, so reading moves the position for other holders of the parameter too, even through a
// const reference.
std::vector<uint8_t> ValueBytes(const PelagonParameter& parameter) {
    parameter.Data->SeekToBeginning();
    return parameter.Data->Read(parameter.Length);
}

}  // namespace

// The packet carries the same key twice. Construction stops at the first entry, 0x0600, while
// ProcessParameters applies the matching entries in order, so the last one, 0x0702, remains.
TEST(PelagonData, PacketConstructionDecodesTheFirstEntryAndProcessParametersTheLast) {
    const auto packet = ReceivedPacket([](PelagonPacketBuilder& b) {
        b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{0x0600});
        b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{0x0702});
    });
    ProductCodeModel model(packet);
    EXPECT_EQ(model.ProductCode, 0x0600u);
    EXPECT_EQ(model.Packet, packet);
    ASSERT_TRUE(model.Parameter);
    // The value stands at its start again, so another model reads the same bytes.
    EXPECT_EQ(ValueBytes(*model.Parameter), (std::vector<uint8_t>{0x00, 0x06, 0x00, 0x00}));
    // The helper has just read this stream to the end of its value, so decoding from the kept
    // parameter has to start from the beginning again.
    EXPECT_EQ(ProductCodeModel(model.Parameter).ProductCode, 0x0600u);

    model.ProcessParameters(packet->Parameters);
    EXPECT_EQ(model.ProductCode, 0x0702u);
}

// The packet holds a different key with no value. Construction does not throw; the model reports
// itself invalid, and its derived texts are null as well.
TEST(PelagonData, AMissingKeyLeavesTheModelEmpty) {
    const auto packet = ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::FlowRate); });
    ProductCodeModel model(packet);
    EXPECT_FALSE(model.ProductCode);
    EXPECT_FALSE(model.IsValid());
    EXPECT_FALSE(model.Parameter);
    EXPECT_FALSE(model.DeviceName());
}

// The probe records the order of the construction steps, which derived models depend on when they
// prepare state before decoding.
TEST(PelagonData, BeforeProcessingRunsBeforeDecodingAndPacketIsSetAfter) {
    struct Probe : PelagonData {
        explicit Probe(const PacketPtr& packet) : PelagonData(PelagonCoreKey::ProductCode) {
            // Called from the derived constructor's body on purpose. From a base constructor the
            // virtual call would not reach the override below, and the order member would not
            // exist yet.
            ConstructFrom(packet, [this] { order.push_back("before"); });
        }
        void ProcessParameter(const ParameterPtr& parameter) override {
            // Packet is still null while the value is decoded, so an override of ProcessParameter
            // cannot read other entries through it. It is set once construction has finished.
            order.push_back(Packet ? "process with packet" : "process");
            PelagonData::ProcessParameter(parameter);
        }
        std::vector<std::string> order;
    };
    const auto packet =
        ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{1}); });
    Probe probe(packet);
    EXPECT_EQ(probe.order, (std::vector<std::string>{"before", "process"}));
    EXPECT_EQ(probe.Packet, packet);
}

// A read request is the key with an empty value. Product code has nothing to program, so the other
// two calls return false and add nothing, which leaves one entry in the builder.
TEST(PelagonData, BuilderRulesAndLockState) {
    PelagonPacketBuilder builder;
    ProductCodeModel product;
    DeviceIdModel device;
    EXPECT_TRUE(product.AppendReadBuilder(builder));
    EXPECT_FALSE(product.AppendProgramBuilder(builder));
    EXPECT_FALSE(product.AppendPreprogramReadBuilder(builder));
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x0004);
    EXPECT_EQ(builder.Parameters.begin()->Length, 0);

    // Locking goes by key number: 0x0005 is the device id, so that model is locked, while the
    // product code with key 0x0004 stays as it was.
    PelagonData* models[] = {&product, &device};
    const uint16_t locked[] = {0x0005};
    PelagonData::ApplyLockState(models, locked);
    EXPECT_FALSE(product.Locked);
    EXPECT_TRUE(device.Locked);
}

// Properties include computed ones such as DeviceName, not just stored fields. Unsigned numbers of
// different widths come back as uint64_t, so an expected value has to be written with that type to
// compare equal.
TEST(PelagonData, PropertiesAreReadByName) {
    ProductCodeModel model(uint32_t{0x0702});
    EXPECT_EQ(model.GetProperty("ProductCode"), PropertyValue(uint64_t{0x0702}));
    EXPECT_EQ(model.GetProperty("IsQuorinIntegral"), PropertyValue(true));
    EXPECT_EQ(model.GetProperty("DeviceName"), PropertyValue(std::string("Kavlo G2")));
    EXPECT_EQ(model.GetProperty("Key"), PropertyValue(uint64_t{4}));
    EXPECT_EQ(model.GetProperty("Locked"), PropertyValue(false));
    // An unknown name gives no result at all. A known name whose field is unset gives a result
    // that holds an empty PropertyValue, as the next check shows.
    EXPECT_FALSE(model.GetProperty("NoSuchProperty"));
    EXPECT_EQ(ProductCodeModel().GetProperty("ProductCode"), PropertyValue());
}

// 0x3E sets bits 1 to 5 and gives five texts. The two values after it cover the remaining bits, 0
// and 6 to 31, which have no text and must not leave stray commas.
TEST(PelagonHelper, StatusTexts) {
    EXPECT_EQ(PelagonHelper::HumanizeStatus(0x3E),
              "Device Alarm,Meter Reverse Flow,Meter No Usage,Meter Leak,Meter/Encoder End of Life");
    EXPECT_EQ(PelagonHelper::HumanizeStatus(0x01), "");
    EXPECT_EQ(PelagonHelper::HumanizeStatus(0xFFFFFFC1u), "");
    // 0x21 sets bits 0 and 5. This list is joined with a comma and a space, whereas the status
    // list above uses a bare comma.
    EXPECT_EQ(PelagonHelper::HumanizeQuorinSensorStatus(0x21),
              "Pressure transducer ADC reading is reflecting invalid data, IR message received");
}

TEST(PelagonHelper, ValueTexts) {
    // Raw temperatures are tenths of a degree, and the fraction is cut off, not rounded: 9 is 0.9
    // and prints as 0, 253 is 25.3 and prints as 25. 0x7FFF marks an invalid reading and is tested
    // before any scaling.
    EXPECT_EQ(PelagonHelper::HumanizeRawTemp(0x7FFF), "Invalid");
    EXPECT_EQ(PelagonHelper::HumanizeRawTemp(9), "0 \u00B0C");
    EXPECT_EQ(PelagonHelper::HumanizeRawTemp(253), "25 \u00B0C");
    // A missing unit and a number outside the enumeration give the same text, so callers cannot
    // tell the two apart by it.
    EXPECT_EQ(PelagonHelper::HumanizeUnitOfMeasure(std::nullopt), "Unkonwn");
    EXPECT_EQ(PelagonHelper::HumanizeUnitOfMeasure(static_cast<VolumeUnit>(7)), "Unkonwn");
    EXPECT_EQ(PelagonHelper::HumanizeUnitOfMeasure(VolumeUnit::USGallons), "Gallons");
    EXPECT_EQ(PelagonHelper::HumanizeUnitOfMeasure(VolumeUnit::HectoLeters), "Hecto Leters");
    // 255 stands for no usable dial count; an ordinary count is printed as a plain number.
    EXPECT_EQ(PelagonHelper::HumanizeMeterReadingDialCount(255), "Unknown or Invalid");
    EXPECT_EQ(PelagonHelper::HumanizeMeterReadingDialCount(6), "6");
    // The input is in millivolts: 3605 / 1000 = 3.605 volts.
    EXPECT_DOUBLE_EQ(PelagonHelper::HumanizeBatteryVoltage(3605), 3.605);
    EXPECT_EQ(PelagonHelper::HumanizeTemperatureUnit(1), "\u00B0F");
    EXPECT_EQ(PelagonHelper::HumanizeTemperatureUnit(2), "Unknown");
    EXPECT_EQ(PelagonHelper::VolumeName_UnitEnum().at("Fluid Barrel"), VolumeUnit::FluidBarrel);
    // A code without a screen text gives null here, where other helpers answer with a placeholder
    // text.
    EXPECT_FALSE(PelagonHelper::HumanizeScreens(3));
}

TEST(Units, DescriptionsAsWritten) {
    using Ostrel::Domain::Extensions::GetDescription;
    // The trailing spaces belong to the description: 15 letters and spaces plus 12 of padding make
    // 27. The size check catches an edit that trims them, and code that shows the text has to
    // expect them.
    EXPECT_EQ(GetDescription(FlowRateUnits::LitersPerHour), "Liters per Hour            ");
    EXPECT_EQ(GetDescription(FlowRateUnits::LitersPerHour)->size(), 27u);
    // The padding is not uniform, so the width cannot be relied on across units.
    EXPECT_EQ(GetDescription(FlowRateUnits::AcreFeetPerDay), "Acre Feet per Day");
    // 17 lies in a gap of the enumeration, so there is no description to return.
    EXPECT_FALSE(GetDescription(static_cast<FlowRateUnits>(17)));
    EXPECT_EQ(GetDescription(MeterSize::s5_8_or_5_8x3_4_or_15mm), "5/8\" or 5/8\"x3/4\" or 15mm");
    EXPECT_EQ(GetDescription(VolumeUnit::HectoLeters), "Hecto Liters");
    EXPECT_EQ(GetDescription(TimeUnit::milliseconds), "milliseconds");
    EXPECT_EQ(Ostrel::Domain::Extensions::GetDisplayValue(VolumeUnit::AcreFeet)->Abbreviation(), "Ac-Ft");
    // EnumName gives the enumerator's identifier, not its description.
    EXPECT_EQ(EnumName(MeterSize::Unknown), "Unknown");
}

TEST(ConversionHelper, PressureAndTemperature) {
    // Code 0 is bar and code 1 is psi, with one factor used in both directions. Code 2 has no
    // factor, so 5.0 comes back unchanged, and an absent value stays absent.
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertPressure(1.0, 0, 1), 14.503773773);
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertPressure(14.503773773, 1, 0), 1.0);
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertPressure(5.0, 0, 2), 5.0);
    EXPECT_FALSE(ConversionHelper::ConvertPressure(std::nullopt, 0, 1));
    // Code 0 is Celsius and code 1 Fahrenheit: 100 * 9 / 5 + 32 = 212. An unknown code such as 5
    // returns the number as it was given.
    EXPECT_FLOAT_EQ(*ConversionHelper::ConvertTemperature(100.0f, 0, 1), 212.0f);
    EXPECT_NEAR(*ConversionHelper::ConvertTemperature(212.0, 1, 0), 100.0f, 1e-4);
    EXPECT_FLOAT_EQ(*ConversionHelper::ConvertTemperature(20.0f, 5, 1), 20.0f);
    EXPECT_FALSE(ConversionHelper::ConvertTemperature(std::optional<float>(), 0, 1));
}

// Kelvin is converted (the pass-through would put a Celsius number on a Kelvin limit).
TEST(ConversionHelper, KelvinIsConverted) {
    // Code 2 is Kelvin: 20 + 273.15 = 293.15.
    EXPECT_FLOAT_EQ(*ConversionHelper::ConvertTemperature(20.0f, 0, 2), 293.15f);
    EXPECT_FLOAT_EQ(*ConversionHelper::ConvertTemperature(293.15f, 2, 0), 20.0f);
    // Between Kelvin and Fahrenheit both the offset and the scale apply: 273.15 K is 0 °C, and so
    // 32 °F. The extra steps add float rounding, hence a tolerance instead of a float equality
    // check.
    EXPECT_NEAR(*ConversionHelper::ConvertTemperature(273.15f, 2, 1), 32.0f, 1e-4);
    EXPECT_NEAR(*ConversionHelper::ConvertTemperature(212.0f, 1, 2), 373.15f, 1e-3);
}

TEST(ConversionHelper, Volumes) {
    // The result goes through litres: one cubic metre (code 2) is 1000 litres, divided by 3.78541
    // litres per US gallon (code 4). Equal codes, as in the next check, give the value back.
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(1.0, 2, 4), 1000 / 3.78541);
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(2.0, 3, 3), 2.0);
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertToLiters(6, 1.0), 4.54609);
    // Codes without a factor still pass through.
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(7.0, 7, 0), 7.0);
    EXPECT_FALSE(ConversionHelper::ConvertVolume(std::nullopt, 2, 4));
}

// Hectolitres, mega-gallons and acre feet are converted with their factors, not passed through.
TEST(ConversionHelper, HectolitresMegaGallonsAndAcreFeetAreConverted) {
    // Code 1 is the hectolitre and code 0 the litre, so 7 becomes 7 * 100 = 700, and the way back
    // divides by 100.
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(7.0, 1, 0), 700.0);
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(1000.0, 0, 1), 10.0);
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(1.0, 5, 4), 1000000.0);
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFromLiters(5, 3785410.0), 1.0);
    // Code 9 is the acre foot: 2 * 1233481.84 = 2466963.68 litres. Code 5, used above, is a
    // million US gallons.
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertToLiters(9, 2.0), 2466963.68);
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFromLiters(9, 1233481.84), 1.0);
    EXPECT_DOUBLE_EQ(*ConversionHelper::ConvertVolume(1.0, 2, 9), 1000.0 / 1233481.84);
}

TEST(ConversionHelper, FlowRates) {
    // Flow rates have factors of their own: 3.78541178 litres per gallon here against 3.78541 for
    // volumes. An expected value must use the factor of the function it tests, or the double
    // comparison fails.
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(1.0, 5, 11), 1000 / 3.78541178);
    EXPECT_DOUBLE_EQ(
        ConversionHelper::ConvertFlowRate(1.0, FlowRateUnits::LitersPerSecond, FlowRateUnits::LitersPerMinute), 60.0);
    // Code 2 is litres per hour and 21 acre feet per day, so the volume is divided by the litres
    // in an acre foot and then multiplied by 24 hours.
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(24.0, 2, 21), 24.0 / 1233481.85532 * 24);
    // Equal codes are answered before either is looked up: 17 is no known unit, yet 3.0 comes back
    // instead of -1.
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(3.0, 17, 17), 3.0);
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(1.0, 2, 18), -1.0);
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(1.0, 18, 2), -1.0);
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRateToLitersHour(5.0, 16), -1.0);
    // Code 12 is a million gallons per day, so the litres are divided by 24 to get an hourly rate.
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRateToLitersHour(1.0, 12), 3785411.8 / 24);
    EXPECT_EQ(ConversionHelper::ListToString({"a", "b", "c"}), "a, b, c");
    EXPECT_EQ(ConversionHelper::ListToString({}), "");
}

// An unknown source unit answers -1 itself, never -1 divided by the target's divisor.
TEST(ConversionHelper, AnUnknownSourceUnitGivesMinusOne) {
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(1.0, 18, 0), -1.0);
    // Target 11 makes the rule visible: carrying on with the division would give -1 / 3.78541178,
    // about -0.264, instead of -1.
    EXPECT_DOUBLE_EQ(ConversionHelper::ConvertFlowRate(1.0, 40, 11), -1.0);
}

namespace {

// A pressure-like channel model, as the concrete channel models bind it.
struct TestChannel : ValueUnitChannelSubKeys {
    // The base class is told which sub-keys hold the channel, the unit and the value, so one
    // decoder can serve several measurement keys.
    explicit TestChannel(const ParameterPtr& parameter)
        : ValueUnitChannelSubKeys(PelagonCoreKey::Pressure, PressureSubKey::ChannelID, PressureSubKey::Unit,
                                  PressureSubKey::ValueFloat32, parameter) {}
    // Built once and kept static, because a reference is returned. Codes that were not set, such
    // as 9, go to the fallback function and become "Unknown".
    const UnitNameTable& UnitNames() const override {
        static const UnitNameTable names = [] {
            UnitNameTable t([](const uint16_t&) { return std::string("Unknown"); });
            t.Set(0, "Bar");
            return t;
        }();
        return names;
    }
    using ValueUnitChannelSubKeys::Value;
};

// Builds a one-entry packet and returns its parameter as a shared pointer, so the entry outlives
// the local packet. The value is written by a callback, which needs its length of 4 bytes stated.
std::shared_ptr<const PelagonParameter> Channel(uint8_t channel, uint16_t unit, float value) {
    const auto packet = ReceivedPacket([&](PelagonPacketBuilder& b) {
        b.Parameters.AddSubKey(0x39, [&](PelagonSubKeyValueBuilder& s) {
            s.Add(PressureSubKey::ChannelID, channel);
            s.Add(PressureSubKey::Unit, unit);
            s.Add(
                PressureSubKey::ValueFloat32.Value(), [value](IO::StreamBase& st) { st.WriteSingle(value); }, 4);
        });
    });
    return packet->Parameters.at(0);
}

}  // namespace

TEST(UnitValueSubKeys, DecodesAndProgramsUnderPressure) {
    TestChannel model(Channel(3, 0, 2.5f));
    EXPECT_EQ(model.ChannelId(), 3);
    EXPECT_EQ(model.Unit, 0);
    EXPECT_DOUBLE_EQ(*model.Value, 2.5);
    EXPECT_EQ(model.UnitName(), "Bar");
    EXPECT_TRUE(model.IsValid());
    PelagonPacketBuilder builder;
    EXPECT_TRUE(model.AppendProgramBuilder(builder));
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x39);
    // A sub-key costs two bytes of header plus its value: 2 + 1 for the channel, 2 + 2 for the
    // unit and 2 + 4 for the float, 13 bytes in all.
    EXPECT_EQ(builder.Parameters.begin()->Length, 3 + 4 + 6);

    TestChannel other(Channel(1, 9, 1.0f));
    EXPECT_EQ(other.UnitName(), "Unknown");

    // A value that is not a number makes the model invalid even though channel and unit decoded.
    // Programming is then refused and the builder stays empty, so a NaN is not sent.
    TestChannel nan(Channel(1, 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(nan.IsValid());
    PelagonPacketBuilder none;
    EXPECT_FALSE(nan.AppendProgramBuilder(none));
    EXPECT_EQ(none.Parameters.size(), 0u);
}
