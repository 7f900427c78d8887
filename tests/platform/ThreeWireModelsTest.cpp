// Three-wire encoder channels and the functional type they are read with.
#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Bytes = std::vector<uint8_t>;

namespace {

// A channel's value as the device sends it: sub-key, length, bytes.
Bytes Channel(uint8_t id, uint8_t dials) { return {0x01, 0x01, id, 0x04, 0x01, dials}; }

// Entries keep the order of the list and a key may repeat, which the tests for duplicates and for
// the last entry rely on. Each writer holds its own copy of the value.
std::shared_ptr<PelagonPacket> PacketOf(const std::vector<std::pair<uint16_t, Bytes>>& entries) {
    return ReceivedPacket([&](PelagonPacketBuilder& b) {
        for (const auto& [key, value] : entries)
            b.Parameters.Add(
                key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    });
}

// Runs the writer of the first parameter alone, with the builder's own stream kind, and so gives
// the value without any framing. The builder must hold at least one parameter, so callers check
// the count first.
Bytes ProgramValue(const PelagonPacketBuilder& builder) {
    const auto& entry = *builder.Parameters.begin();
    return WriteToArray(builder.StreamCreator(), entry.Value);
}

}  // namespace

// Sub-key 3, the mask, is left out here: the mask stays empty and both send flags read false
// instead of failing. The resolution byte 0xFE is signed and gives -2, and the unit 04 00 is 4,
// low byte first.
TEST(ThreeWireChannelModel, DecodesEverySubKey) {
    const ThreeWireChannelModel channel(
        ReceivedParameter(0x43, {0x01, 0x01, 0x00, 0x02, 0x01, 0x01, 0x04, 0x01, 0x06, 0x05, 0x01, 0xFE, 0x06, 0x02,
                                 0x04, 0x00, 0x07, 0x01, 0x00}));
    EXPECT_EQ(channel.ChannelId, 0);
    EXPECT_EQ(channel.Protocol, 1);
    EXPECT_EQ(channel.DialCount, 6);
    // The digit count follows the dial count.
    EXPECT_EQ(channel.DigitsFromEncoder(), 6);
    EXPECT_EQ(channel.Resolution, -2);
    EXPECT_EQ(channel.Unit, 4);
    EXPECT_EQ(channel.TemperatureFormat, 0);
    EXPECT_FALSE(channel.SensusFieldMask);
    EXPECT_FALSE(channel.SendEncoderTemperatureToEndpoint());
    EXPECT_FALSE(channel.SendEncoderPressureToEndpoint());
    // Channel 0 counts as initialized: what matters is that an id is present, not that it is above
    // zero.
    EXPECT_TRUE(channel.IsInitialized());
    EXPECT_NE(channel.Parameter, nullptr);
}

// Bit 0x04 asks for temperature and bit 0x10 for pressure, so 0x14 asks for both.
TEST(ThreeWireChannelModel, SensusMaskGivesTheSendFlags) {
    struct Case {
        uint32_t Mask;
        bool Temperature;
        bool Pressure;
    };
    for (const auto& c :
         {Case{0x14, true, true}, Case{0x04, true, false}, Case{0x10, false, true}, Case{0, false, false}}) {
        // The mask is four bytes, low byte first. The last byte, 0x80, sets the top bit in each
        // case: 0x14 becomes 0x80000014. That shows the full width is read and that an unrelated
        // bit leaves the flags alone.
        const Bytes value{0x03, 0x04, static_cast<uint8_t>(c.Mask), 0, 0, 0x80};
        const ThreeWireChannelModel channel(ReceivedParameter(0x43, value));
        EXPECT_EQ(channel.SensusFieldMask, c.Mask | 0x80000000u);
        EXPECT_EQ(channel.SendEncoderTemperatureToEndpoint(), c.Temperature) << c.Mask;
        EXPECT_EQ(channel.SendEncoderPressureToEndpoint(), c.Pressure) << c.Mask;
    }
}

// The unknown sub-key 9 is stepped over by its length of 2, which puts the reader at 04 01 05 and
// so at a dial count of 5.
TEST(ThreeWireChannelModel, UnknownSubKeysAreSkippedAndAChannelWithoutIdIsNotInitialized) {
    const ThreeWireChannelModel channel(ReceivedParameter(0x43, {0x09, 0x02, 0xAA, 0xBB, 0x04, 0x01, 0x05}));
    EXPECT_EQ(channel.DialCount, 5);
    EXPECT_FALSE(channel.IsInitialized());
    // An entry whose length runs past the value is refused, not read past.
    EXPECT_THROW(ThreeWireChannelModel(ReceivedParameter(0x43, {0x04, 0x05, 0x06})), ParameterLengthMismatchException);
    // A well-formed value under another key is ignored without an error.
    EXPECT_FALSE(ThreeWireChannelModel(ReceivedParameter(0x44, Channel(0, 6))).ChannelId);
}

// The entries are applied in turn to one model, so channel 1 overwrites channel 0. With several
// sources no single parameter stands for the result, and the pointer stays null.
TEST(ThreeWireChannelModel, PacketConstructorTakesEveryChannelEntryAndKeepsNoParameter) {
    const ThreeWireChannelModel channel(
        PacketOf({{0x43, Channel(0, 6)}, {0x0F01, {0x05, 0x40}}, {0x43, Channel(1, 8)}}));
    EXPECT_EQ(channel.ChannelId, 1);
    EXPECT_EQ(channel.DialCount, 8);
    EXPECT_EQ(channel.Parameter, nullptr);
}

// The protocol, 3 here, is decoded but not written back, so a programmed value holds just the id
// and the dial count.
TEST(ThreeWireChannelModel, ProgramsChannelAndDialCountOnly) {
    ThreeWireChannelModel channel(ReceivedParameter(0x43, {0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x04, 0x01, 0x08}));
    PelagonPacketBuilder builder;
    EXPECT_TRUE(channel.AppendProgramBuilder(builder));
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x43);
    EXPECT_EQ(ProgramValue(builder), (Bytes{0x01, 0x01, 0x01, 0x04, 0x01, 0x08}));

    // Both fields are required. Lacking either one, the model refuses and adds nothing, which is
    // why one builder can serve both refusals.
    channel.DialCount.reset();
    PelagonPacketBuilder none;
    EXPECT_FALSE(channel.AppendProgramBuilder(none));
    EXPECT_EQ(none.Parameters.size(), 0u);
    ThreeWireChannelModel noId;
    noId.DialCount = 6;
    EXPECT_FALSE(noId.AppendProgramBuilder(none));
    EXPECT_EQ(none.Parameters.size(), 0u);
}

// The middle entry has a dial count but no id, so it is left out without an error. The map is
// keyed by channel id.
TEST(ThreeWireModel, GathersTheChannelsOfAPacketWithItsFunctionalType) {
    const ThreeWireModel model(
        PacketOf({{0x43, Channel(0, 6)}, {0x43, {0x04, 0x01, 0x07}}, {0x43, Channel(1, 8)}, {0x0F01, {0x05, 0x40}}}));
    ASSERT_TRUE(model.IsInitialized());
    ASSERT_EQ(model.Channels->size(), 2u);
    EXPECT_EQ(model.Channels->at(0)->DialCount, 6);
    EXPECT_EQ(model.Channels->at(1)->DialCount, 8);
    ASSERT_NE(model.QuorinFunctionalType, nullptr);
    // The bytes 05 40 are 0x4005: low byte 5, with bit 0x4000 reporting the analog output.
    EXPECT_EQ(model.QuorinFunctionalType->LowerValue(), 5);
    EXPECT_TRUE(model.QuorinFunctionalType->HasAnalogOutput());
}

// The ban on repeated ids holds on each way in: from a packet, from a sequence and through Add.
TEST(ThreeWireModel, DuplicateOrUnnumberedChannelsAreRefused) {
    EXPECT_THROW(ThreeWireModel(PacketOf({{0x43, Channel(1, 6)}, {0x43, Channel(1, 8)}})), ArgumentException);

    // Two separate objects share id 2 but differ in dial count, so it is the id that clashes, and
    // the count later tells which one was kept.
    auto first = std::make_shared<ThreeWireChannelModel>(ReceivedParameter(0x43, Channel(2, 6)));
    auto again = std::make_shared<ThreeWireChannelModel>(ReceivedParameter(0x43, Channel(2, 7)));
    const std::vector<ThreeWireChannelPtr> twice{first, again};
    EXPECT_THROW(ThreeWireModel(&twice, std::make_shared<QuorinFunctionalTypeModel>(uint16_t{1})), ArgumentException);

    ThreeWireModel model;
    EXPECT_FALSE(model.IsInitialized());
    model.Add(first);
    EXPECT_TRUE(model.IsInitialized());
    // A refused Add must leave the model as it was: the next line still finds 6 dials, not 7.
    EXPECT_THROW(model.Add(again), ArgumentException);
    EXPECT_EQ(model.Channels->at(2)->DialCount, 6);
    // Add reports a channel without an id, with a different exception than for a duplicate,
    // whereas the packet and sequence constructors pass over it.
    EXPECT_THROW(model.Add(std::make_shared<ThreeWireChannelModel>()), InvalidOperationException);
}

// A missing functional type or a missing sequence leaves the model uninitialized and does not
// throw. With both given, the unnumbered channel is skipped and one remains.
TEST(ThreeWireModel, ChannelSequenceNeedsBothArguments) {
    auto channel = std::make_shared<ThreeWireChannelModel>(ReceivedParameter(0x43, Channel(0, 6)));
    auto unnumbered = std::make_shared<ThreeWireChannelModel>(ReceivedParameter(0x43, {0x04, 0x01, 0x06}));
    const std::vector<ThreeWireChannelPtr> channels{channel, unnumbered};
    const ThreeWireModel model(&channels, std::make_shared<QuorinFunctionalTypeModel>(uint16_t{2}));
    ASSERT_TRUE(model.IsInitialized());
    EXPECT_EQ(model.Channels->size(), 1u);
    EXPECT_FALSE(ThreeWireModel(&channels, nullptr).IsInitialized());
    EXPECT_FALSE(ThreeWireModel(nullptr, std::make_shared<QuorinFunctionalTypeModel>()).IsInitialized());
}

TEST(ThreeWireModel, IsNeitherBuiltFromOneParameterNorProgrammedAsAWhole) {
    EXPECT_THROW(ThreeWireModel(ReceivedParameter(0x43, Channel(0, 6))), NotSupportedException);
    ThreeWireModel model;
    PelagonPacketBuilder builder;
    // The refusal comes before anything is added: the read request below is then the first
    // parameter in the same builder.
    EXPECT_THROW(model.AppendProgramBuilder(builder), NotSupportedException);
    EXPECT_TRUE(model.AppendReadBuilder(builder));
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x43);
}

// The low byte is a code and not a set of bits: 1 means both encoder channels and 2 channel 0
// alone, yet 3 means channel 1 alone. Bits 0x4000 and 0x8000 are judged apart from it, so 0xC0FF
// has both sensors but no outputs, its low byte being no listed code. In 0x3F06 neither half says
// anything.
TEST(QuorinFunctionalTypeModel, LowByteCodesTheOutputsAndHighBitsTheSensors) {
    struct Case {
        uint16_t Raw;
        bool Analog, Pressure, Scaled, Encoder, Channel0, Channel1;
    };
    const Case cases[] = {
        {0x4005, true, false, true, true, true, true},      {0x8003, false, true, false, true, false, true},
        {0x0000, false, false, false, false, false, false}, {0x0001, false, false, false, true, true, true},
        {0x0002, false, false, false, true, true, false},   {0x0004, false, false, true, true, true, false},
        {0x3F06, false, false, false, false, false, false}, {0xC0FF, true, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        const QuorinFunctionalTypeModel model(c.Raw);
        EXPECT_EQ(model.LowerValue(), c.Raw & 0xFF);
        EXPECT_EQ(model.HasAnalogOutput(), c.Analog) << c.Raw;
        EXPECT_EQ(model.HasPressureSensor(), c.Pressure) << c.Raw;
        EXPECT_EQ(model.HasScaledUnscaledOutput(), c.Scaled) << c.Raw;
        EXPECT_EQ(model.HasEncoderOutput(), c.Encoder) << c.Raw;
        EXPECT_EQ(model.EncoderChannel0(), c.Channel0) << c.Raw;
        EXPECT_EQ(model.EncoderChannel1(), c.Channel1) << c.Raw;
    }
}

// The second entry, 03 80, is 0x8003 and replaces the first.
TEST(QuorinFunctionalTypeModel, LastEntryOfAPacketHoldsAndAnyParameterDecodes) {
    const QuorinFunctionalTypeModel model(PacketOf({{0x0F01, {0x01, 0x00}}, {0x0F01, {0x03, 0x80}}}));
    EXPECT_TRUE(model.HasPressureSensor());
    EXPECT_EQ(model.LowerValue(), 3);
    // Without such an entry the raw value is 0, which reports no outputs and no sensors.
    EXPECT_EQ(QuorinFunctionalTypeModel(PacketOf({{0x43, Channel(0, 6)}})).LowerValue(), 0);
    // The constructor for a single parameter does not look at the key, so the caller has to pass
    // the right one. It keeps no pointer to the parameter either.
    const QuorinFunctionalTypeModel other(ReceivedParameter(0x0C88, {0x05, 0x40}));
    EXPECT_EQ(other.LowerValue(), 5);
    EXPECT_EQ(other.Parameter, nullptr);
}
