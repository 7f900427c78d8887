// Temperature and pressure channels, their collecting models and the
// pressure thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/io/BigEndianStream.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "platform/model/IChannelModel.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes hand-built sub-key bytes through the temperature and pressure channel models, then through
// the models that gather such channels, and last through the pressure thresholds. Byte strings are
// joined from small pieces and become parameters either as received little-endian data or, for the
// other byte order, by building a big-endian frame and parsing it back. Channel tests stop at
// decoding, while threshold tests go on to program the decoded model into a builder and decode the
// resulting frame again. The tests share constants only, so they can run in any order.
constexpr uint16_t Temperature = 0x38;
constexpr uint16_t Pressure = 0x39;

// The parts keep their order, which matters to the repeated sub-key case below: the later entry
// has to win.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Builds a whole frame with a big-endian stream and parses it back, so the returned parameter
// reads numbers in that order. The value is written as raw bytes and nothing is swapped here: the
// caller must already supply its multi-byte fields high byte first.
std::shared_ptr<const PelagonParameter> BigEndianParameter(uint16_t key, const Bytes& value) {
    PelagonPacketBuilder builder;
    builder.SetStreamCreator(IO::StreamFactory(&IO::BigEndianStream::Create));
    // The writer keeps its own copy of the value, because the builder runs it later. The length is
    // given separately and has to equal the number of bytes written.
    builder.Parameters.Add(
        key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    return PelagonPacket(PelagonFramingPacket::Create(builder.Build())).Parameters.at(0);
}

// Each entry is a sub-key, a length and that many bytes: here sub-key 1, one byte, channel 0.
const Bytes Channel0 = {0x01, 0x01, 0x00};
const Bytes Channel1 = {0x01, 0x01, 0x01};
// Sub-key 2 with a four-byte float, low byte first: 0x41AC0000 is 1.34375 times 16, which is 21.5.
const Bytes Value21_5 = {0x02, 0x04, 0x00, 0x00, 0xAC, 0x41};
// The unit takes two bytes, low byte first, so only codes up to 255 can be made here.
Bytes UnitLE(uint8_t unit) { return {0x07, 0x02, unit, 0x00}; }

}  // namespace

// Each row pairs a value with what has to come out of it. An absent unit has no abbreviation but
// is still named Celsius, while an unlisted unit is named by its number, 7 giving "7". A reading
// counts as valid only when the float is there and is a number.
TEST(TemperatureChannelModel, DecodeTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Bytes value;
        std::optional<uint8_t> channel;
        std::optional<float> valueFloat;
        std::optional<uint16_t> unit;
        std::optional<std::string> abbreviation;
        std::string unitName;
        bool valid;
    } cases[] = {
        {Concat({Channel0, Value21_5, UnitLE(0)}), 0, 21.5f, 0, "°C", "Celsius", true},
        {Concat({Channel1, Value21_5, UnitLE(1)}), 1, 21.5f, 1, "°F", "Fahrenheit", true},
        {Concat({Channel1, Value21_5, UnitLE(2)}), 1, 21.5f, 2, "°K", "Kelvin", true},
        {Concat({Channel0, Value21_5, UnitLE(7)}), 0, 21.5f, 7, std::nullopt, "7", true},
        {Concat({Channel0, Value21_5}), 0, 21.5f, std::nullopt, std::nullopt, "Celsius", true},
        {Concat({Channel0, {0x02, 0x04, 0x00, 0x00, 0xC0, 0x7F}, UnitLE(0)}), 0, nan, 0, "°C", "Celsius", false},
        {Concat({UnitLE(0)}), std::nullopt, std::nullopt, 0, "°C", "Celsius", false},
        // A repeated sub-key: the later wins; unknown and empty sub-keys are skipped.
        {Concat({Channel1, {0x0B, 0x01, 0x09}, {0x01, 0x00}, Channel0, Value21_5}), 0, 21.5f, std::nullopt,
         std::nullopt, "Celsius", true},
    };
    for (const auto& c : cases) {
        const TemperatureChannelModel model(ReceivedParameter(Temperature, c.value));
        SCOPED_TRACE(testing::PrintToString(c.value));
        EXPECT_EQ(model.ChannelId, c.channel);
        // NaN is unequal even to itself, so a plain comparison would fail on a correctly decoded
        // NaN.
        if (c.valueFloat && std::isnan(*c.valueFloat))
            EXPECT_TRUE(model.ValueFloat && std::isnan(*model.ValueFloat));
        else
            EXPECT_EQ(model.ValueFloat, c.valueFloat);
        EXPECT_EQ(model.Unit, c.unit);
        EXPECT_EQ(model.UnitAbbreviation(), c.abbreviation);
        EXPECT_EQ(model.UnitName(), c.unitName);
        EXPECT_EQ(model.ValueIsValid(), c.valid);
        // False in every row, also for good readings, so ValueIsValid is the one to ask about the
        // reading.
        EXPECT_FALSE(model.IsValid());
        // The next line goes through this pointer, so the test has to stop here if it is empty.
        ASSERT_TRUE(model.Parameter);
        // Decoding reads from the parameter's own stream. It must leave the position at the start,
        // or the next reader of the same parameter would begin in the middle.
        EXPECT_EQ(model.Parameter->Data->BaseStream().Position(), 0);
    }
}

TEST(ChannelModels, EverySubKeyInEitherByteOrder) {
    // Little-endian and big-endian encodings of the same fields.
    const Bytes little = {0x01, 0x01, 0x01, 0x02, 0x04, 0x00, 0x00, 0xAC, 0x41, 0x03, 0x08, 0,
                          0,    0,    0,    0,    0,    0x35, 0x40, 0x04, 0x02, 0xD7, 0x00, 0x07,
                          0x02, 0x01, 0x00, 0x08, 0x01, 0xFF, 0x09, 0x04, 0x00, 0x00, 0x00, 0xBF,
                          0x0A, 0x08, 0,    0,    0,    0,    0,    0,    0xE0, 0xBF};
    // Sub-keys, lengths and one-byte fields are the same as above; only the bytes inside the
    // longer fields are reversed. The integer 215 is D7 00 there and 00 D7 here, and the double
    // 21.0 is 0x4035 followed by six zero bytes.
    const Bytes big = {0x01, 0x01, 0x01, 0x02, 0x04, 0x41, 0xAC, 0x00, 0x00, 0x03, 0x08, 0x40, 0x35, 0,    0,    0,
                       0,    0,    0,    0x04, 0x02, 0x00, 0xD7, 0x07, 0x02, 0x00, 0x01, 0x08, 0x01, 0xFF, 0x09, 0x04,
                       0xBF, 0x00, 0x00, 0x00, 0x0A, 0x08, 0xBF, 0xE0, 0,    0,    0,    0,    0,    0};
    // The same expectations run over both encodings, so a field read in a fixed byte order fails
    // in one pass and holds in the other.
    for (const auto& [parameter, name] :
         {std::pair{ReceivedParameter(Temperature, little), "little"}, {BigEndianParameter(Temperature, big), "big"}}) {
        SCOPED_TRACE(name);
        const TemperatureChannelModel t(parameter);
        EXPECT_EQ(t.ChannelId, 1);
        EXPECT_EQ(t.ValueFloat, 21.5f);
        // The double differs from the float on purpose: had both been 21.5, a mix-up of the two
        // fields would go unnoticed.
        EXPECT_EQ(t.ValueDouble, 21.0);
        EXPECT_EQ(t.ValueInt, 215);
        EXPECT_EQ(t.Unit, 1);
        // The byte 0xFF must be read as signed; unsigned it would be 255.
        EXPECT_EQ(t.Resolution, -1);
        EXPECT_EQ(t.FinalOffsetFloat, -0.5f);
        EXPECT_EQ(t.FinalOffsetDouble, -0.5);
    }
    // The pressure model takes the very same bytes, since both kinds of channel number these
    // sub-keys alike. Only the parameter key and the meaning of the unit differ: code 1 is
    // Fahrenheit there and PSI here.
    for (const auto& [parameter, name] :
         {std::pair{ReceivedParameter(Pressure, little), "little"}, {BigEndianParameter(Pressure, big), "big"}}) {
        SCOPED_TRACE(name);
        const PressureChannelModel p(parameter);
        EXPECT_EQ(p.ChannelId, 1);
        EXPECT_EQ(p.ValueFloat32, 21.5f);
        EXPECT_EQ(p.ValueFloat64, 21.0);
        EXPECT_EQ(p.ValueInteger16, 215);
        EXPECT_EQ(p.Unit, 1);
        EXPECT_EQ(p.IntegerResolution, -1);
        EXPECT_EQ(p.FinalOffsetFloat32, -0.5f);
        EXPECT_EQ(p.FinalOffsetFloat64, -0.5);
        EXPECT_EQ(p.UnitName(), "PSI");
    }
}

// The value is well formed for both models, so the key alone decides. A foreign key leaves the
// fields empty and does not throw, unlike a damaged value under the right key.
TEST(ChannelModels, OnlyTheirOwnKeyIsDecoded) {
    const auto value = Concat({Channel0, Value21_5, UnitLE(1)});
    const TemperatureChannelModel t(ReceivedParameter(Pressure, value));
    EXPECT_FALSE(t.ChannelId);
    EXPECT_FALSE(t.ValueFloat);
    const PressureChannelModel p(ReceivedParameter(Temperature, value));
    EXPECT_FALSE(p.Unit);
    // A cut sub-key entry is a clear error.
    EXPECT_THROW(TemperatureChannelModel(ReceivedParameter(Temperature, {0x02, 0x04, 0x00})),
                 ParameterLengthMismatchException);
}

// Differs from temperature in both fallbacks: an unlisted code is not shown as a number, and an
// absent unit has no default name.
TEST(PressureChannelModel, UnitNames) {
    const struct {
        std::optional<uint8_t> unit;
        const char* name;
    } cases[] = {{0, "Bar"}, {1, "PSI"}, {2, "Unknown"}, {std::nullopt, "Unknown"}};
    for (const auto& c : cases) {
        const PressureChannelModel model(
            ReceivedParameter(Pressure, c.unit ? Concat({Channel0, UnitLE(*c.unit)}) : Channel0));
        EXPECT_EQ(model.UnitName(), c.name);
    }
}

// Four entries go in under each key and two channels come out. The second entry repeats channel 0
// and is dropped, the third has no channel id and is passed over, and the fourth supplies channel
// 1.
TEST(ChannelListModels, TheFirstChannelOfEachIdIsKept) {
    const auto packet = ReceivedPacket([](PelagonPacketBuilder& b) {
        for (const auto& value : {Concat({Channel0, Value21_5}), Concat({Channel0, UnitLE(1)}), Concat({UnitLE(2)}),
                                  Concat({Channel1, UnitLE(2)})}) {
            // Both kinds go into one packet, so each model has to pick out its own key.
            b.Parameters.Add(
                Temperature, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
            b.Parameters.Add(
                Pressure, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
        }
    });
    const TemperatureModel temperature(packet);
    ASSERT_EQ(temperature.Channels().size(), 2u);
    // Both sides are pointers, so this asks for the listed object itself and not for an equal one.
    EXPECT_EQ(temperature.FluidTemperature(), temperature.Channels()[0]);
    EXPECT_EQ(temperature.FluidTemperature()->ValueFloat, 21.5f);
    // The dropped duplicate carried a unit. An empty unit shows that entries of one channel are
    // not merged.
    EXPECT_FALSE(temperature.FluidTemperature()->Unit);
    EXPECT_EQ(temperature.AmbientTemperature()->Unit, 2);

    const PressureModel pressure(packet);
    ASSERT_EQ(pressure.Channels().size(), 2u);
    EXPECT_EQ(pressure.Channels()[0]->ValueFloat32, 21.5f);
    EXPECT_EQ(pressure.Packet, packet);

    // Channels added one by one chain; without a channel-1 entry there is no ambient one.
    TemperatureModel built;
    // Empty pointers are ignored and the chain goes on. They are spelled with their types to
    // choose between the channel and the parameter overload.
    built.AddChannel(ReceivedParameter(Temperature, Channel0))
        .AddChannel(TemperatureModel::ChannelPtr{})
        .AddChannel(PelagonData::ParameterPtr{});
    EXPECT_EQ(built.Channels().size(), 1u);
    EXPECT_FALSE(built.AmbientTemperature());
    EXPECT_EQ(TemperatureModel(ReceivedParameter(Temperature, Channel1)).AmbientTemperature()->ChannelId, 1);
}

// The read path adds channels without knowing the model's kind.
template <class T>
T& AddEach(IChannelModel<T>& model, const std::vector<PelagonData::ParameterPtr>& parameters) {
    for (const auto& parameter : parameters) model.AddChannel(parameter);
    // The cast holds only if T derives from IChannelModel<T> and the object really is a T, as in
    // the calls below.
    return static_cast<T&>(model);
}

TEST(ChannelModels, TakeChannelsThroughTheChannelInterface) {
    TemperatureModel temperature;
    AddEach<TemperatureModel>(temperature, {ReceivedParameter(Temperature, Concat({Channel1, UnitLE(1)})),
                                            ReceivedParameter(Temperature, Channel0), nullptr});
    ASSERT_EQ(temperature.Channels().size(), 2u);
    EXPECT_EQ(temperature.AmbientTemperature()->Unit, 1);
    // The list keeps the order of arrival, here channel 1 before channel 0, so the fluid channel
    // sits at index 1. Lookup goes by channel id and not by position.
    EXPECT_EQ(temperature.FluidTemperature(), temperature.Channels()[1]);

    PressureModel pressure;
    AddEach<PressureModel>(pressure, {ReceivedParameter(Pressure, Concat({Channel0, Value21_5})),
                                      ReceivedParameter(Pressure, Concat({Channel0, UnitLE(1)}))});
    // A second entry of a channel already listed is ignored.
    ASSERT_EQ(pressure.Channels().size(), 1u);
    EXPECT_EQ(pressure.Channels()[0]->ValueFloat32, 21.5f);
    EXPECT_FALSE(pressure.Channels()[0]->Unit);
}

TEST(PressureThresholdModels, DecodeAndProgramInBar) {
    // Two bytes of unit, then a float: unit 1 and 0x3F800000, which is 1.0.
    PressureThresholdLowModel low(ReceivedParameter(0xA4, {0x01, 0x00, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(low.Unit, 1);
    // Decoding keeps the value in the unit it came with; conversion to bar happens only when
    // programming.
    EXPECT_EQ(low.Value, 1.0);
    EXPECT_TRUE(low.IsValid());

    // 14.503773773 PSI is 1 bar, so the programmed bytes below must be unit 0 followed by the
    // float 1.0.
    PressureThresholdHighModel high(1, 14.503773773f);
    PelagonPacketBuilder builder;
    ASSERT_TRUE(high.AppendProgramBuilder(builder));
    const PelagonPacket packet(PelagonFramingPacket::Create(builder.Build()));
    ASSERT_EQ(packet.Parameters.size(), 1u);
    const auto& entry = *packet.Parameters.at(0);
    EXPECT_EQ(entry.KeyValue, 0xA5);
    ASSERT_EQ(entry.Length, 6);
    entry.Data->SeekToBeginning();
    EXPECT_EQ(entry.Data->Read(6), (Bytes{0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}));

    // A missing unit, a missing value and both missing. Each must be refused without leaving a
    // half-filled parameter in the builder.
    for (PressureThresholdLowModel invalid :
         {PressureThresholdLowModel(std::nullopt, 2.0f), PressureThresholdLowModel(0, std::nullopt),
          PressureThresholdLowModel()}) {
        PelagonPacketBuilder none;
        EXPECT_FALSE(invalid.IsValid());
        EXPECT_FALSE(invalid.AppendProgramBuilder(none));
        EXPECT_EQ(none.Parameters.size(), 0u);
    }
    // Reading asks the key alone; a packet without the key leaves the model empty.
    PelagonPacketBuilder read;
    EXPECT_TRUE(low.AppendReadBuilder(read));
    ASSERT_EQ(read.Parameters.size(), 1u);
    EXPECT_EQ(read.Parameters.begin()->KeyValue, 0xA4);
    EXPECT_EQ(read.Parameters.begin()->Length, 0);
    const PressureThresholdHighModel absent(PelagonData::ParameterPtr{});
    EXPECT_FALSE(absent.Unit);
}

// Decode, program, decode again: the same threshold, now in bar.
TEST(PressureThresholdModels, RoundTripOverRandomValues) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> values(-5000.0f, 5000.0f);
    for (int i = 0; i < 500; ++i) {
        const uint16_t unit = static_cast<uint16_t>(random() % 2);
        const float value = values(random);
        PelagonPacketBuilder device;
        // The writer captures unit and value by reference, which works because the frame is built
        // within the same loop pass.
        device.Parameters.Add(0xA4, ValueWriter([&](IO::StreamBase& s) { s.WriteUInt16(unit).WriteSingle(value); }));
        PressureThresholdLowModel decoded(PelagonPacket(PelagonFramingPacket::Create(device.Build())).Parameters.at(0));
        ASSERT_EQ(decoded.Unit, unit);
        // Widening a float to double is exact, so equality can be asked for without a tolerance.
        ASSERT_EQ(decoded.Value, static_cast<double>(value));

        PelagonPacketBuilder programmed;
        ASSERT_TRUE(decoded.AppendProgramBuilder(programmed));
        const PressureThresholdLowModel again(
            PelagonPacket(PelagonFramingPacket::Create(programmed.Build())).Parameters.at(0));
        // The wire carries a single-precision value, so the expected result is rounded to float
        // once, after the conversion, before being compared.
        const auto bar = static_cast<float>(*ConversionHelper::ConvertPressure(decoded.Value, unit, 0));
        ASSERT_EQ(again.Unit, 0) << value;
        ASSERT_EQ(again.Value, static_cast<double>(bar)) << value;
        // A value already in bar must come back unchanged, with no rounding picked up on the way.
        if (unit == 0) {
            ASSERT_EQ(again.Value, decoded.Value);
        }
    }
}
