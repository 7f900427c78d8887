// The pulse output channels: decoding, the scaled and unscaled channel, the
// pulse table and the defaults and limits derived from it and the capacity flow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "programming/Lookups.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Varnok::Pelagon::PelagonPacketBuilder;
using Model = PulseOutputConfigurationModel;
using Channel = Model::Channel;
using Types = Model::FunctionalTypes;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint16_t Key = 0x0045;

// Copies the object's memory as it stands, so the result is little-endian on a little-endian host.
// T has to be trivially copyable, which holds for the integers and floating-point values used
// here.
template <class T>
Bytes LittleEndian(T value) {
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// One sub-key entry: sub-key, length, value.
template <class T>
Bytes Sub(uint8_t subKey, T value) {
    // The length byte follows from T, so the template argument chooses the encoded width.
    // Sub<uint8_t>(1, 0) yields 01 01 00, whereas a plain Sub(1, 0) would deduce int and write
    // four value bytes.
    Bytes entry{subKey, static_cast<uint8_t>(sizeof(T))};
    const auto bytes = LittleEndian(value);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    return entry;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

constexpr auto Size = [](int code) { return static_cast<MeterSize>(code); };
constexpr auto Unit = [](int code) { return static_cast<VolumeUnit>(code); };

// Channel 3, scaled, one gallon per pulse.
const Bytes ScaledOnePerGallon = {0x01, 0x01, 0x03, 0x02, 0x01, 0x02, 0x05, 0x04, 0x00, 0x00, 0x80, 0x3F};

}  // namespace

// Compares the raw fields and the values derived from them. A missing type stays empty in
// OutputFunctionalType but reads as Disabled through FunctionalType(). NumberOfPulses() is the
// reciprocal of the weight, so 0.25 gives 4, and a weight of 0 gives no count instead of a
// division by zero.
TEST(PulseOutputChannel, DecodeTable) {
    const struct {
        const char* name;
        Bytes value;
        std::optional<uint8_t> channelId;
        std::optional<uint8_t> type;
        Types functionalType;
        std::optional<float> weight;
        std::optional<float> numberOfPulses;
    } cases[] = {
        {"scaled, one per gallon", ScaledOnePerGallon, 3, 2, Types::ScaledPulse, 1.0f, 1.0f},
        {"no type", Concat({Sub<uint8_t>(1, 0), Sub(5, 0.25f)}), 0, std::nullopt, Types::Disabled, 0.25f, 4.0f},
        {"unscaled, weight 0", Concat({Sub<uint8_t>(2, 5), Sub(5, 0.0f)}), std::nullopt, 5, Types::UnscaledPulse, 0.0f,
         std::nullopt},
        {"repeated sub-key: the last", Concat({Sub<uint8_t>(1, 1), Sub<uint8_t>(1, 2)}), 2, std::nullopt,
         Types::Disabled, std::nullopt, std::nullopt},
        {"reset command and unknown sub-keys skipped", Concat({Sub<uint8_t>(10, 1), Sub<uint8_t>(0x0B, 7)}),
         std::nullopt, std::nullopt, Types::Disabled, std::nullopt, std::nullopt},
        {"an empty entry is skipped", Concat({Bytes{0x01, 0x00}, Sub<uint8_t>(2, 1)}), std::nullopt, 1,
         Types::Frequency, std::nullopt, std::nullopt},
        {"empty value", {}, std::nullopt, std::nullopt, Types::Disabled, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Channel channel(ReceivedParameter(Key, c.value));
        EXPECT_EQ(channel.ChannelId, c.channelId) << c.name;
        EXPECT_EQ(channel.OutputFunctionalType, c.type) << c.name;
        EXPECT_EQ(channel.FunctionalType(), c.functionalType) << c.name;
        EXPECT_EQ(channel.PulseWeight, c.weight) << c.name;
        EXPECT_EQ(channel.NumberOfPulses(), c.numberOfPulses) << c.name;
        EXPECT_FALSE(channel.PulseWidthOnTime) << c.name;
        EXPECT_FALSE(channel.PulseWidth()) << c.name;
    }
}

// Sub-keys 3 to 6 are four-byte floats, 7 and 8 eight-byte integers and 9 a double. The integer
// 0x0102030405060708 has eight different bytes, so a truncated or reordered read changes it, and
// 1234.5678 would not survive a detour through float.
TEST(PulseOutputChannel, DecodesEveryFieldInItsOwnWidth) {
    const Channel channel(ReceivedParameter(
        Key, Concat({Sub(3, 0.035f), Sub(4, 0.965f), Sub(6, 12.5f), Sub<uint64_t>(7, 0x0102030405060708ull),
                     Sub<uint64_t>(8, 9), Sub(9, 1234.5678), Sub(5, 0.5f)})));
    EXPECT_EQ(channel.PulseWidthOnTime, 0.035f);
    // The on-time is in seconds and PulseWidth() in milliseconds. The expectation repeats the
    // float multiplication because the comparison is exact and the product need not equal the
    // literal 35.
    EXPECT_EQ(channel.PulseWidth(), 0.035f * 1000.0f);
    EXPECT_EQ(channel.PulseWidthOffTime, 0.965f);
    EXPECT_EQ(channel.FullScaleFrequency, 12.5f);
    EXPECT_EQ(channel.NumberOfPulsesTransmitted, 0x0102030405060708ull);
    EXPECT_EQ(channel.NumberOfPulsesRemaining, 9u);
    EXPECT_EQ(channel.PulseTotalizer, 1234.5678);
    EXPECT_EQ(channel.NumberOfPulses(), 2.0f);
    EXPECT_FALSE(channel.KValue);
    EXPECT_FALSE(channel.Offset);
    EXPECT_FALSE(channel.ConstantTest);
}

TEST(PulseOutputChannel, NumberOfPulsesIsTheInverseWeight) {
    const struct {
        std::optional<float> set;
        std::optional<float> weight;
    } cases[] = {{4.0f, 0.25f}, {0.5f, 2.0f}, {0.0f, std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        Channel channel;
        // A weight set beforehand shows that zero or no pulses clears the field rather than
        // leaving the old value. Other counts store their reciprocal, so 4 pulses become the
        // weight 0.25.
        channel.PulseWeight = 7.0f;
        channel.SetNumberOfPulses(c.set);
        EXPECT_EQ(channel.PulseWeight, c.weight) << c.set.value_or(-1);
    }
    EXPECT_EQ(Channel::PulseWidthMin(), 25.0f);
    // This is the smallest positive float, so zero falls below the minimum while the tiniest
    // positive count still passes. The open minimum is zero, the bound just outside it.
    EXPECT_EQ(Channel::NumberOfPulsesMin(), 1.401298E-45f);
    EXPECT_GT(Channel::NumberOfPulsesMin(), 0.0f);
    EXPECT_EQ(Channel::NumberOfPulsesOpenMin(), 0.0f);
}

// Type 5 marks the unscaled channel and type 2 the scaled one. The packet starts with a channel
// that has no type, followed by one of each, so a lookup that went by position would be caught.
TEST(PulseOutputConfigurationModel, FindsTheScaledAndUnscaledChannels) {
    const Bytes unscaledValue = Concat({Sub<uint8_t>(1, 0), Sub<uint8_t>(2, 5)});
    const auto unscaled = ReceivedParameter(Key, unscaledValue);
    const auto packet = ReceivedPacket([&](PelagonPacketBuilder& b) {
        // The writer captures its bytes by copy. The list in the loop header is gone when the loop
        // ends, so a writer run later, when the packet is built, must not refer to it.
        for (const auto& value : {Sub<uint8_t>(1, 1), unscaledValue, ScaledOnePerGallon})
            b.Parameters.Add(
                Key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
        b.Parameters.Add(Varnok::Pelagon::PelagonCoreKey::FlowTotalizer);
    });

    // Built from a packet: its first entry only.
    const Model first(packet);
    ASSERT_EQ(first.Channels.size(), 1u);
    EXPECT_EQ(first.Channels[0]->ChannelId, 1);
    // The packet does hold both channels, but the lookups search the decoded list, and that has
    // just the untyped first entry.
    EXPECT_FALSE(first.ScaledChannel());
    EXPECT_FALSE(first.UnscaledChannel());
    EXPECT_EQ(first.Packet, packet);

    // Processing a packet: one channel per entry of the key, in order.
    Model every;
    every.Process(packet);
    ASSERT_EQ(every.Channels.size(), 3u);
    EXPECT_EQ(every.UnscaledChannel(), every.Channels[1]);
    ASSERT_EQ(every.ScaledChannel(), every.Channels[2]);
    EXPECT_EQ(every.ScaledChannel()->ChannelId, 3);
    EXPECT_EQ(every.ScaledChannel()->NumberOfPulses(), 1.0f);
    EXPECT_EQ(every.Parameter->KeyValue, Key);

    // Added by hand, through the channel interface and as channels; nulls are ignored.
    Model built(ReceivedParameter(Key, ScaledOnePerGallon));
    Varnok::Pelagon::Model::IChannelModel<Model>& channels = built;
    // AddChannel returns the interface again for chaining and has one overload for a parameter and
    // one for a channel. A null of each kind is passed, so both overloads have to check before
    // use.
    channels.AddChannel(unscaled).AddChannel(Model::ParameterPtr{}).AddChannel(Model::ChannelPtr{});
    auto second = std::make_shared<Channel>();
    second->OutputFunctionalType = 2;
    built.AddChannel(second);
    ASSERT_EQ(built.Channels.size(), 3u);
    // Channels[2] is of type 2 as well; with two scaled channels the earlier one is found.
    EXPECT_EQ(built.ScaledChannel(), built.Channels[0]);
    EXPECT_EQ(built.UnscaledChannel(), built.Channels[1]);

    // A read asks for the key alone; nothing is programmed through the model itself.
    PelagonPacketBuilder read;
    EXPECT_TRUE(built.AppendReadBuilder(read));
    ASSERT_EQ(read.Parameters.size(), 1u);
    EXPECT_EQ(read.Parameters.begin()->KeyValue, Key);
    EXPECT_EQ(read.Parameters.begin()->Length, 0);
    PelagonPacketBuilder program;
    // False reports that nothing was added, whereas PulseInputConfigurationModel throws from the
    // same call.
    EXPECT_FALSE(built.AppendProgramBuilder(program));
    EXPECT_EQ(program.Parameters.size(), 0u);
    EXPECT_EQ(Model().Channels.size(), 0u);
    EXPECT_EQ(Model(Model::PacketPtr{}).Channels.size(), 0u);
}

TEST(PulseOutputConfigurationModel, PulseValuesTable) {
    // Prints the rows in iteration order, so the expected text fixes the order as well as the
    // figures: seven sizes with five units each, 35 rows. The columns are size, unit, weight,
    // on-time, off-time and unscaled weight, with the times in seconds.
    std::string table;
    for (const auto& e : Model::PulseValues())
        table += fmt::format("{} {} {} {} {} {}\n", static_cast<int>(e.Size), static_cast<int>(e.Unit), e.PulseWeight,
                             e.OnTime, e.OffTime, e.UnscaledPulseWeight);
    EXPECT_EQ(table,
              "4 4 1 0.035 0.965 0.02\n"
              "4 3 0.1 0.035 0.965 0.002\n"
              "4 2 0.01 0.035 0.965 5e-05\n"
              "4 0 10 0.035 0.965 0.05\n"
              "4 6 1 0.035 0.965 0.02\n"
              "5 4 1 0.035 0.965 0.02\n"
              "5 3 0.1 0.035 0.965 0.0025\n"
              "5 2 0.01 0.035 0.965 0.0001\n"
              "5 0 10 0.035 0.965 0.1\n"
              "5 6 1 0.035 0.965 0.02\n"
              "6 4 1 0.035 0.965 0.025\n"
              "6 3 0.1 0.035 0.689 0.004\n"
              "6 2 0.01 0.035 0.965 0.0001\n"
              "6 0 10 0.035 0.965 0.1\n"
              "6 6 1 0.035 0.965 0.025\n"
              "11 4 10 0.035 0.965 0.25\n"
              "11 3 1 0.035 0.766 0.05\n"
              "11 2 0.1 0.035 0.965 0.001\n"
              "11 0 100 0.035 0.965 1\n"
              "11 6 10 0.035 0.965 0.25\n"
              "12 4 10 0.035 0.51 0.5\n"
              "12 3 1 0.035 0.373 0.1\n"
              "12 2 0.1 0.035 0.965 0.002\n"
              "12 0 100 0.035 0.965 2\n"
              "12 6 10 0.035 0.62 0.5\n"
              "14 4 100 0.035 0.965 1\n"
              "14 3 10 0.035 0.965 0.1\n"
              "14 2 1 0.035 0.965 0.005\n"
              "14 0 1000 0.035 0.965 5\n"
              "14 6 100 0.035 0.965 1\n"
              "15 4 100 0.035 0.965 2\n"
              "15 3 10 0.035 0.965 0.2\n"
              "15 2 1 0.035 0.965 0.005\n"
              "15 0 1000 0.035 0.965 5\n"
              "15 6 100 0.035 0.965 2\n");

    // This row has weight 100 and on-time 0.035, hence 1 / 100 = 0.01 pulses per unit and 0.035 s
    // = 35 ms.
    const auto* entry = Model::PulseValues().Get(Size(12), Unit(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->NumberOfPulses(), 0.01f);
    EXPECT_EQ(entry->PulseWidth(), 35.0f);
    // An absent size or unit gives null, so callers must check the pointer before using it.
    EXPECT_EQ(Model::PulseValues().Get(Size(9), Unit(4)), nullptr);
    EXPECT_EQ(Model::PulseValues().Get(Size(4), Unit(1)), nullptr);

    Model::PulseValuesDictionary dictionary;
    dictionary.Add(*entry);
    // Size and unit together form the key. A second entry for the same pair is refused although
    // its other values differ, and the dictionary still holds one entry.
    EXPECT_THROW(dictionary.Add(Model::PulseValuesEntry(Size(12), Unit(0), 1, 1, 1, 1)), ArgumentException);
    EXPECT_EQ(dictionary.size(), 1u);
}

// Defaults follow the pulse table: size 4 in unit 0 has weight 10, so 0.1 pulses, and 35 ms.
// Maxima follow the capacity flow. Size 4 passes half of unit 4 per second, as the 2 s period in
// the SetPulseWidth cases shows, so 40 pulses per unit leave 50 ms for a pulse: 25 ms on, the
// minimum width, and 25 ms off.
TEST(PulseOutputChannel, DefaultsAndLimitsPerSizeAndUnit) {
    const auto none = std::optional<float>();
    const struct {
        int size;
        int unit;
        std::optional<float> pulsesDefault;
        std::optional<float> widthDefault;
        float pulsesMax;
    } cases[] = {
        {4, 4, 1.0f, 35.0f, 40.0f},
        {4, 0, 0.1f, 35.0f, 10.5669f},
        {12, 0, 0.01f, 35.0f, 0.288188f},
        {15, 3, 0.1f, 35.0f, 2.56475f},
        // Sizes the capacity table lists without a pulse table entry, a unit the pulse table lacks.
        {9, 4, none, none, 5.45455f},
        {17, 2, none, none, 57.6376f},
        {4, 9, none, none, 10.5669f * 1233481.84f},
        // Oil barrels have no litre factor: the litres pass through.
        {4, 10, none, none, 10.5669f},
    };
    for (const auto& c : cases) {
        const auto size = Size(c.size);
        const auto unit = Unit(c.unit);
        const auto label = fmt::format("size {} unit {}", c.size, c.unit);
        EXPECT_EQ(Channel::NumberOfPulsesDefault(size, unit), c.pulsesDefault) << label;
        EXPECT_EQ(Channel::PulseWidthDefault(size, unit), c.widthDefault) << label;
        ASSERT_TRUE(Channel::NumberOfPulsesMax(size, unit)) << label;
        // The tolerance scales with the value because the maxima run from about 0.29 to about 13
        // million.
        EXPECT_NEAR(*Channel::NumberOfPulsesMax(size, unit), c.pulsesMax, c.pulsesMax * 1e-5) << label;
    }

    // Half the pulse period at capacity flow, at most 100 ms.
    EXPECT_NEAR(*Channel::PulseWidthMax(Size(4), Unit(4), 0.01), 10.0f, 1e-5);
    // At half a unit per second a weight of 0.05 gives a pulse every 0.1 s, and half of that is 50
    // ms. A weight of 1 would give 1000 ms, which is cut to the limit.
    EXPECT_NEAR(*Channel::PulseWidthMax(Size(4), Unit(4), 0.05), 50.0f, 1e-5);
    EXPECT_EQ(Channel::PulseWidthMax(Size(4), Unit(4), 1.0), 100.0f);
    EXPECT_EQ(Channel::PulseWidthMax(Size(4), Unit(4), 0.0), 0.0f);
    for (int size = 0; size <= 17; ++size)
        for (const int unit : {0, 2, 3, 4, 6})
            for (const double weight : {0.0001, 0.01, 0.1, 1.0, 10.0, 1000.0}) {
                // Pairs without a capacity are skipped, since PulseWidthMax throws for them.
                if (!Lookups::SMOC()(Size(size), Unit(unit))) continue;
                EXPECT_LE(*Channel::PulseWidthMax(Size(size), Unit(unit), weight), 100.0f) << size << " " << unit;
            }

    // Without a capacity for the size or unit both maxima fail.
    for (const auto& [size, unit] : {std::pair{7, 4}, {0, 4}, {255, 4}, {4, 7}}) {
        // Both functions return an optional, yet a missing capacity is thrown and not returned as
        // empty.
        EXPECT_THROW(Channel::NumberOfPulsesMax(Size(size), Unit(unit)), InvalidOperationException) << size;
        EXPECT_THROW(Channel::PulseWidthMax(Size(size), Unit(unit), 1.0), InvalidOperationException) << size;
    }
}

// The width in milliseconds becomes the on-time in seconds, and the off-time is the rest of the
// period, which is 1 divided by pulses times flow. With 35 ms, 1 pulse and half a unit per second
// that is 2 - 0.035 = 1.965 s. A rest above 1.975 s is replaced by the on-time, and a negative
// rest becomes 0.
TEST(PulseOutputChannel, SetPulseWidthCompletesThePeriodAtCapacityFlow) {
    const auto none = std::optional<float>();
    const struct {
        const char* name;
        float width;
        float pulses;
        int size;
        int unit;
        float onTime;
        std::optional<float> offTime;
    } cases[] = {
        {"period 2 s", 35, 1, 4, 4, 0.035f, 1.965f},
        {"period 4 s: off-time above 1.975 s becomes the on-time", 35, 0.5f, 4, 4, 0.035f, 0.035f},
        {"off-time just at 1.975 s stays", 25, 1, 4, 4, 0.025f, 1.975f},
        {"no pulses: endless period", 35, 0, 4, 4, 0.035f, 0.035f},
        {"period 0.05 s shorter than the on-time", 100, 40, 4, 4, 0.1f, 0.0f},
        {"negative pulses", 35, -1, 4, 4, 0.035f, 0.0f},
        {"period equal to the on-time", 25, 80, 4, 4, 0.025f, 0.0f},
        {"no capacity for the size", 35, 1, 7, 4, 0.035f, none},
        {"no capacity for the unit", 35, 1, 4, 8, 0.035f, none},
    };
    for (const auto& c : cases) {
        Channel channel;
        // A stale off-time shows whether the call clears it when the size or unit has no capacity.
        // The on-time is set even then.
        channel.PulseWidthOffTime = 9.0f;
        channel.SetPulseWidth(c.width, c.pulses, Size(c.size), Unit(c.unit));
        EXPECT_EQ(channel.PulseWidthOnTime, c.onTime) << c.name;
        ASSERT_EQ(channel.PulseWidthOffTime.has_value(), c.offTime.has_value()) << c.name;
        if (c.offTime) {
            EXPECT_NEAR(*channel.PulseWidthOffTime, *c.offTime, 1e-6) << c.name;
            // The tolerance above would let a tiny negative off-time through, so the lower bound
            // is checked separately.
            EXPECT_GE(*channel.PulseWidthOffTime, 0.0f) << c.name;
        }
    }
}
