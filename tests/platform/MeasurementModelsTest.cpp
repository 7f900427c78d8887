// Flow totalizer, flow rate, current reading and meter attribute models.
#include <gtest/gtest.h>

#include <limits>

#include "core/Exceptions.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Fill = std::function<void(PelagonSubKeyValueBuilder&)>;

namespace {

using TS = FlowTotalizerSubKey;

// Wraps the text in a ValueWriter so that the overload taking a writer is chosen and no length has
// to be given. The lambda holds its own copy of the text, so it does not depend on the caller's
// string.
void AddText(PelagonSubKeyValueBuilder& s, const PelagonKey& key, const std::string& text) {
    s.Add(key.Value(), Pelagon::ValueWriter([text](IO::StreamBase& st) { st.WriteString(text); }));
}

// Adds one entry per filler, all with the same key and in the order given. Tests that depend on
// which entry is first or last rely on that order.
std::shared_ptr<PelagonPacket> Packet(uint16_t key, const std::vector<Fill>& values) {
    return ReceivedPacket([&](PelagonPacketBuilder& b) {
        for (const auto& fill : values) b.Parameters.AddSubKey(key, fill);
    });
}

// The resolution byte 0xFE is a signed exponent: 254 - 256 = -2.
const Fill NetChannel = [](PelagonSubKeyValueBuilder& s) {
    s.Add(TS::ChannelID, uint8_t{2});
    s.Add(TS::ValueInteger32, uint32_t{12345});
    s.Add(TS::Unit, uint8_t{4});
    s.Add(TS::IntegerResolution, uint8_t{0xFE});
};

}  // namespace

// The value stays the raw register count: 12345 is not multiplied by the resolution of 10^-2 =
// 0.01. Code that wants a scaled volume has to apply the resolution itself.
TEST(FlowTotalizerModel, DecodesSubKeys) {
    const auto packet = Packet(0x30, {NetChannel});
    FlowTotalizerModel model(packet);
    EXPECT_EQ(model.ChannelID, 2);
    EXPECT_EQ(model.Value, 12345.0);
    EXPECT_EQ(model.Unit, VolumeUnit::USGallons);
    EXPECT_EQ(model.ResolutionExponent, -2);
    EXPECT_DOUBLE_EQ(*model.Resolution, 0.01);
    EXPECT_TRUE(model.IsValid());
    EXPECT_EQ(model.UnitName(), "Gallons");
    EXPECT_EQ(model.UnitOfMeasure(), 4);

    // The record is filled from the extracted sub-keys instead of a whole packet, and must agree
    // with the model. An overflow count that was not sent reads as 0 here.
    Totalizer record(packet->Parameters.at(0)->ExtractSubKeys());
    EXPECT_EQ(record.ChannelID, 2);
    EXPECT_EQ(record.Value, 12345.0);
    EXPECT_EQ(record.ResolutionExponent, -2);
    EXPECT_EQ(record.OverflowCount, 0u);
}

// One entry carries two values of different types. Sub-keys are applied in order, so the 64-bit
// integer replaces the float 1.5 written before it.
TEST(FlowTotalizerModel, LaterValueWinsAndUnknownSubKeysAreSkipped) {
    FlowTotalizerModel model(Packet(
        0x30, {[](PelagonSubKeyValueBuilder& s) {
            s.Add(
                TS::ValueFloat32.Value(), [](IO::StreamBase& st) { st.WriteSingle(1.5f); }, 4);
            // This sub-key and the next are unknown and differ in length, 1 and 2 bytes. The
            // decoder has to step over them by their stated length, or the value after them would
            // be read from the wrong place.
            s.Add(
                0x0E, [](IO::StreamBase& st) { st.WriteByte(9); }, 1);
            s.Add(
                0x20, [](IO::StreamBase& st) { st.WriteUInt16(9); }, 2);
            // The top bit is set to show that the integer is unsigned: the result is 2^63, not a
            // negative number. A power of two is exact in a double, so the comparison loses
            // nothing.
            s.Add(
                TS::ValueInteger64.Value(), [](IO::StreamBase& st) { st.WriteUInt64(0x8000000000000000ull); }, 8);
            s.Add(TS::DisplayDecimalCharacter, uint8_t{1});
            s.Add(TS::DisplayDecimals, uint8_t{0xFF});
            s.Add(TS::OverflowCount, uint32_t{7});
        }}));
    EXPECT_DOUBLE_EQ(*model.Value, 9223372036854775808.0);
    EXPECT_EQ(model.DisplayDecimalChar, FlowTotalizerModel::DisplayDecimalCharacter::Comma);
    // The decimals byte is signed, so 0xFF reads as -1.
    EXPECT_EQ(model.DisplayDecimals, -1);
    EXPECT_EQ(model.OverflowCount, 7u);
    EXPECT_FALSE(model.Unit);
    EXPECT_FALSE(model.UnitName());
}

// With eight digits, separators not counted, the unit is 8 plus the exponent minus the bars: 8 - 2
// - 3 = 3, 8 + 0 - 3 = 5 and 8 - 4 - 3 = 1. The nine-digit row comes out as -1 - 3 = -4, without
// the 8. Channels 0 and 1 get no billing unit, even with the same text as the first two rows.
TEST(FlowTotalizerModel, BillingUnit) {
    const struct {
        uint8_t channel;
        const char* text;
        uint8_t exponent;
        std::optional<int32_t> unit;
        std::optional<std::string> display;
    } cases[] = {
        {2, "000123.45", 0xFE, 3, "1,000"},
        {2, "12345678", 0, 5, "100,000"},
        {2, "0001,2345", 0xFC, 1, "10"},
        {2, "000012345", 0xFF, -4, "0.0001"},
        {0, "000123.45", 0xFE, std::nullopt, std::nullopt},
        {1, "12345678", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The fillers capture by reference, which works because the packet is built and decoded
        // before the loop moves on to its next case.
        FlowTotalizerModel model(Packet(0x30, {[&](PelagonSubKeyValueBuilder& s) {
                                            s.Add(TS::ChannelID, c.channel);
                                            AddText(s, TS::ValueString, c.text);
                                            s.Add(TS::IntegerResolution, c.exponent);
                                            s.Add(TS::DisplayBillingBars, uint8_t{3});
                                        }}));
        EXPECT_EQ(model.BillingUnit(), c.unit) << c.text;
        EXPECT_EQ(model.DisplayBillingUnit(), c.display) << c.text;
    }
    // The number is a power of ten, written out with thousands separators: -2 is 0.01, 0 is 1 and
    // 9 is 1,000,000,000.
    EXPECT_EQ(FlowTotalizerModel::HumanizeBillingUnit(-2), "0.01");
    EXPECT_EQ(FlowTotalizerModel::HumanizeBillingUnit(0), "1");
    EXPECT_EQ(FlowTotalizerModel::HumanizeBillingUnit(9), "1,000,000,000");
    EXPECT_EQ(FlowTotalizerModel::CalculateBillingUnits(-2, 3), 4);
    // The smallest 32-bit integer cannot be negated in that type, and the call refuses it with an
    // exception instead of returning a text.
    EXPECT_THROW(FlowTotalizerModel::HumanizeBillingUnit(std::numeric_limits<int32_t>::min()),
                 ArgumentOutOfRangeException);
}

// The packet has an entry for channel 0 followed by one for channel 2. The constructor decodes the
// first, so there is a channel but no value yet.
TEST(FlowTotalizerModel, ProcessTakesEveryTotalizerThePacketConstructorOnlyTheFirst) {
    const auto packet = Packet(0x30, {[](PelagonSubKeyValueBuilder& s) {
                                          s.Add(TS::ChannelID, uint8_t{0});
                                          s.Add(TS::OverflowCount, uint32_t{5});
                                      },
                                      NetChannel});
    FlowTotalizerModel model(packet);
    EXPECT_EQ(model.ChannelID, 0);
    EXPECT_FALSE(model.Value);
    model.Process(packet);
    EXPECT_EQ(model.ChannelID, 2);
    EXPECT_EQ(model.Value, 12345.0);
    // Process lays the entries over the same model. The second has no overflow count, so the 5
    // from channel 0 stays beside the value of channel 2: fields that are not sent are not reset.
    EXPECT_EQ(model.OverflowCount, 5u);

    PelagonPacketBuilder builder;
    // These calls throw here, whereas a product code model returns false from them. A caller that
    // loops over mixed models has to allow for both; a read request works as usual.
    EXPECT_THROW(model.AppendProgramBuilder(builder), NotSupportedException);
    EXPECT_THROW(model.AppendPreprogramReadBuilder(builder), NotSupportedException);
    EXPECT_TRUE(model.AppendReadBuilder(builder));
}

// Both tables are looked up by the pair of meter size and volume unit. The rows below are samples,
// and the two sizes guard against entries being dropped or added unnoticed.
TEST(FlowTotalizerModel, Tables) {
    const auto& resolution = FlowTotalizerModel::ResolutionXref();
    const auto& billing = FlowTotalizerModel::BillingUnitsXref();
    EXPECT_EQ(resolution.size(), 35u);
    EXPECT_EQ(billing.size(), 35u);
    const struct {
        MeterSize size;
        VolumeUnit unit;
        double resolution;
        const FlowTotalizerModel::BillingUnits* bars;
    } rows[] = {
        {MeterSize::s5_8_or_5_8x3_4_or_15mm, VolumeUnit::USGallons, 0.01, &FlowTotalizerModel::BillingBars1M},
        {MeterSize::s1_or_25mm, VolumeUnit::CubicMeters, 0.0001, &FlowTotalizerModel::BillingBars10K},
        {MeterSize::s3_or_75mm, VolumeUnit::Liters, 1.0, &FlowTotalizerModel::BillingBars100M},
        {MeterSize::s4_or_100mm, VolumeUnit::CubicFeet, 0.01, &FlowTotalizerModel::BillingBars1M},
        {MeterSize::s6_or_150mm, VolumeUnit::ImperialGallons, 1.0, &FlowTotalizerModel::BillingBars100M},
        {MeterSize::s8_or_200mm, VolumeUnit::Liters, 10.0, &FlowTotalizerModel::BillingBars1000M},
        {MeterSize::s8_or_200mm, VolumeUnit::CubicFeet, 0.1, &FlowTotalizerModel::BillingBars10M},
    };
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(resolution.at({r.size, r.unit}), r.resolution);
        // Compares addresses, not contents: the table must point at the shared list itself, and an
        // equal copy would fail.
        EXPECT_EQ(billing.at({r.size, r.unit}), r.bars);
    }
    // Missing pairs are part of the contract: the 2 inch size has no US gallons entry, and the 1
    // inch size none for mega-gallons. Callers need contains or find here, since at throws on a
    // missing pair.
    EXPECT_FALSE(resolution.contains({MeterSize::s2_or_50mm, VolumeUnit::USGallons}));
    EXPECT_FALSE(resolution.contains({MeterSize::s1_or_25mm, VolumeUnit::MegaUSGallons}));
    EXPECT_FALSE(billing.contains({MeterSize::s2_or_50mm, VolumeUnit::Liters}));
    EXPECT_EQ(FlowTotalizerModel::ResolutionToExponent().at(0.001), -3);

    // Turns a list into "exponent=text" strings, so that one comparison checks the numbers, the
    // texts and their order.
    const auto describe = [](const FlowTotalizerModel::BillingUnits& list) {
        std::vector<std::string> out;
        for (const auto& entry : list) out.push_back(std::to_string(entry.Value) + "=" + entry.Description);
        return out;
    };
    // Both lists hold seven steps, largest first: this one runs from 10^9 down to 10^3, the next
    // from 10^4 down to 10^-2.
    EXPECT_EQ(describe(FlowTotalizerModel::BillingBars1000M),
              (std::vector<std::string>{"9=1,000,000,000", "8=100,000,000", "7=10,000,000", "6=1,000,000", "5=100,000",
                                        "4=10,000", "3=1,000"}));
    EXPECT_EQ(describe(FlowTotalizerModel::BillingBars10K),
              (std::vector<std::string>{"4=10,000", "3=1,000", "2=100", "1=10", "0=1", "-1=0.1", "-2=0.01"}));
    EXPECT_EQ(FlowTotalizerModel::BillingBars100K.back().Description, "0.1");
    EXPECT_EQ(FlowTotalizerModel::ProgrammableChannels,
              std::vector<FlowTotalizerModel::AvailChannels>{FlowTotalizerModel::AvailChannels::Forward});
}

TEST(FlowRateModel, UnitsFromTheTable) {
    // Builds a model with channel 0 and, when given, a unit code. No value is ever added, which is
    // why IsValid is false below although the unit decodes.
    const auto model = [](std::optional<uint16_t> unit) {
        return FlowRateModel(Packet(0x31, {[unit](PelagonSubKeyValueBuilder& s) {
                                        s.Add(FlowRateSubKey::ChannelID, uint8_t{0});
                                        if (unit) s.Add(FlowRateSubKey::Unit, *unit);
                                    }}));
    };
    const auto gpm = model(0x000A);
    EXPECT_EQ(gpm.ChannelId(), 0);
    EXPECT_EQ(gpm.Unit(), 10);
    EXPECT_EQ(gpm.VolumeUnit(), VolumeUnit::USGallons);
    EXPECT_EQ(gpm.TimeUnit(), TimeUnit::Minutes);
    // The name is the enumeration's description with its padding: 18 characters plus 9 spaces.
    EXPECT_EQ(gpm.UnitName(), "Gallons per Minute" + std::string(9, ' '));
    EXPECT_EQ(gpm.VolumeUnitName(), "Gallons");
    EXPECT_EQ(gpm.TimeUnitName(), "Minutes");
    EXPECT_FALSE(gpm.IsValid());

    const auto acreFeet = model(21);
    EXPECT_EQ(acreFeet.UnitName(), "Acre Feet per Day");
    EXPECT_EQ(acreFeet.VolumeUnit(), VolumeUnit::AcreFeet);
    EXPECT_EQ(acreFeet.TimeUnit(), TimeUnit::Days);

    // An unknown code keeps its raw number in Unit, while the three names read "Unknown". The
    // volume unit then has its own Unknown value, not a default.
    const auto unknown = model(17);
    EXPECT_EQ(unknown.UnitName(), "Unknown");
    EXPECT_EQ(unknown.VolumeUnitName(), "Unknown");
    EXPECT_EQ(unknown.TimeUnitName(), "Unknown");
    EXPECT_EQ(unknown.VolumeUnit(), VolumeUnit::Unknown);
    EXPECT_EQ(unknown.Unit(), 17);

    // With no unit sent, the names are null instead of "Unknown", but VolumeUnit still answers
    // Liters. Unit is what tells a missing unit from real litres.
    const auto none = model(std::nullopt);
    EXPECT_FALSE(none.UnitName() || none.VolumeUnitName() || none.TimeUnitName());
    EXPECT_EQ(none.VolumeUnit(), VolumeUnit::Liters);

    EXPECT_EQ(FlowRateModel::FlowRateValues().size(), 17u);
    EXPECT_EQ(FlowRateModel::FlowRateCodeLookup().at({VolumeUnit::CubicMeters, TimeUnit::Hours}),
              FlowRateUnits::CubicMetersPerHour);
    // The lookup needs the exact pair of volume and time. Acre feet exist per day but not per
    // hour, and the missing pair throws instead of falling back to another unit.
    EXPECT_EQ(FlowRateModel::FlowRateCode(VolumeUnit::AcreFeet, TimeUnit::Days), FlowRateUnits::AcreFeetPerDay);
    EXPECT_THROW(FlowRateModel::FlowRateCode(VolumeUnit::AcreFeet, TimeUnit::Hours), KeyNotFoundException);
}

TEST(CurrentMeterReadingModel, ReadsTheRegister) {
    // The register is a little-endian 32-bit number: 4E 61 BC 00 is 0x00BC614E = 12345678.
    CurrentMeterReadingModel model(ReceivedParameter(0x0C, {0x4E, 0x61, 0xBC, 0x00}));
    EXPECT_EQ(model.Value, 12345678u);
    EXPECT_EQ(model.Formatted(), "12345678");
    // A packet without the reading leaves the value unset, and the formatted text is then empty,
    // not "0".
    CurrentMeterReadingModel none(
        ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::FlowRate); }));
    EXPECT_FALSE(none.Value);
    EXPECT_EQ(none.Formatted(), "");
}

TEST(MeterAttributesModel, SizeAndType) {
    using MA = MeterAttributesSubKey;
    // Size code 4 has a name, type code 2 has none. The raw type is kept all the same, so an
    // unknown code is not lost.
    MeterAttributesModel model(Packet(0x3C, {[](PelagonSubKeyValueBuilder& s) {
                                          s.Add(MA::NominalSize, uint16_t{4});
                                          s.Add(MA::Type, uint16_t{2});
                                      }}));
    EXPECT_EQ(model.NominalSizeEnum(), MeterSize::s5_8_or_5_8x3_4_or_15mm);
    EXPECT_EQ(model.NominalSizeName(), "5/8\" or 5/8\"x3/4\" or 15mm");
    EXPECT_EQ(model.Type, 2);
    EXPECT_EQ(model.TypeName(), "Unknown");

    // A later entry with the size alone keeps the type.
    const auto later = Packet(0x3C, {[](PelagonSubKeyValueBuilder& s) { s.Add(MA::NominalSize, uint16_t{18}); }});
    // Only the sub-keys that were sent are overwritten: the size becomes 18, which no enumerator
    // matches, and the type remains 2.
    model.Process(later);
    EXPECT_EQ(model.Type, 2);
    EXPECT_EQ(model.NominalSizeEnum(), MeterSize::Unknown);
    EXPECT_EQ(model.NominalSizeName(), "Unknown");

    MeterAttributesModel sizeOnly(later);
    // No type at all gives an empty name, while a type code without a name gives "Unknown", so the
    // two cases can be told apart.
    EXPECT_FALSE(sizeOnly.Type);
    EXPECT_EQ(sizeOnly.TypeName(), "");
    EXPECT_EQ(sizeOnly.GetProperty("NominalSizeName"), PropertyValue(std::string("Unknown")));
}
