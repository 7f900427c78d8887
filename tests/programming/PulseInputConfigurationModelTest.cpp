// The pulse input of a register-pulse endpoint: its decode, its two screen
// items, and the entry it programs over what the device reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Exceptions.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::PelagonValueBuilder;
using Bytes = std::vector<uint8_t>;

namespace {

// Entries of sub-key, length and little-endian value: 0x02 0x04 0x39 0x30 0x00 0x00 is the reading
// 0x3039 = 12345. Sub-key 3 holds 0xFF and has no counterpart in ExpectDecoded, so a decoder that
// lost its place there would get the later fields wrong.
const Bytes Value = {0x01, 0x01, 0x00, 0x02, 0x04, 0x39, 0x30, 0x00, 0x00, 0x03, 0x01, 0xFF, 0x04, 0x01, 0x06, 0x05,
                     0x02, 0x0A, 0x00, 0x06, 0x02, 0x64, 0x00, 0x07, 0x04, 0x20, 0x00, 0x00, 0x00, 0x08, 0x01, 0x01};

// Builds either side of a comparison: what was entered or what the device reported. An empty
// argument leaves its field unset, which is not the same as zero. The width and tamper fields stay
// unset, so the entries expected below come from these three fields.
std::shared_ptr<PulseInputConfigurationModel> Input(std::optional<uint8_t> channel, std::optional<uint32_t> reading,
                                                    std::optional<uint8_t> dials) {
    auto model = std::make_shared<PulseInputConfigurationModel>();
    model->ChannelID = channel;
    model->MeterReading = reading;
    model->DialCount = dials;
    return model;
}

// Runs the entry's value writer through the builder's own stream creator. The result has no key,
// length or packet framing, which lets a case list just the sub-keys it expects.
Bytes EntryValue(const PelagonPacketBuilder& builder, const PelagonValueBuilder& entry) {
    return Varnok::Pelagon::WriteToArray(builder.StreamCreator(), entry.Value);
}

void ExpectDecoded(const PulseInputConfigurationModel& model) {
    EXPECT_EQ(model.ChannelID, 0);
    EXPECT_EQ(model.MeterReading, 12345u);
    EXPECT_EQ(model.DialCount, 6);
    EXPECT_EQ(model.MinimumWidth, 10);
    EXPECT_EQ(model.MaximumWidth, 100);
    EXPECT_EQ(model.LastWidthCaptured, 32u);
    EXPECT_EQ(model.CutCableTamperDetect, 1);
    EXPECT_TRUE(model.IsValid());
}

}  // namespace

TEST(PulseInputConfigurationModel, DecodesEverySubKeyAndSkipsTheReservedOne) {
    ExpectDecoded(PulseInputConfigurationModel(Testing::ReceivedParameter(0x0044, Value)));

    const auto parameter = Testing::ReceivedParameter(0x0044, Value);
    ExpectDecoded(PulseInputConfigurationModel(parameter->ExtractSubKeys()));

    // From a packet, with the meter mode beside it; another key is not this model's.
    const auto packet = Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        // The foreign key goes in ahead of the model's own, so a model that took the first entry
        // whatever its key would miss the expected values.
        b.Parameters.Add(0x0045, Varnok::Pelagon::ValueWriter([](IO::StreamBase& s) { s.WriteByte(9); }), 1);
        b.Parameters.Add(Varnok::Pelagon::PelagonExtendedKey::MeterMode, uint8_t{1});
        b.Parameters.Add(PulseInputConfigurationModel::Key, Value);
    });
    PulseInputConfigurationModel fromPacket;
    fromPacket.Process(packet);
    ExpectDecoded(fromPacket);
    ASSERT_NE(fromPacket.MeterMode(), nullptr);
    EXPECT_EQ(fromPacket.MeterMode()->Mode, 1);

    // A repeated sub-key: the later wins; a packet without the key decodes nothing.
    PulseInputConfigurationModel repeated(Testing::ReceivedParameter(0x0044, {0x04, 0x01, 0x06, 0x04, 0x01, 0x08}));
    EXPECT_EQ(repeated.DialCount, 8);
    PulseInputConfigurationModel none(Testing::ReceivedPacket([](PelagonPacketBuilder&) {}));
    // Without its key the model is still constructed but stays invalid, with an empty reading and
    // not a zero one.
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.MeterReading);
}

TEST(PulseInputConfigurationModel, ScreenItemsOnlyInTheRegisterPulseMode) {
    // Passes the mode and a pulse input on channel 0 through Process and returns the screen items.
    // The reading 0 is present in the entry, so it has to show as "0" and not count as missing.
    const auto withMode = [](uint8_t mode, std::optional<uint8_t> dials) {
        PulseInputConfigurationModel model;
        model.Process(Testing::ReceivedPacket([&](PelagonPacketBuilder& b) {
            b.Parameters.Add(Varnok::Pelagon::PelagonExtendedKey::MeterMode, mode);
            Bytes value = {0x01, 0x01, 0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00};
            if (dials) value.insert(value.end(), {0x04, 0x01, *dials});
            b.Parameters.Add(PulseInputConfigurationModel::Key, value);
        }));
        return model.Parameters();
    };
    EXPECT_TRUE(withMode(2, 6).empty());
    EXPECT_TRUE(withMode(0, 6).empty());
    EXPECT_TRUE(PulseInputConfigurationModel(Testing::ReceivedParameter(0x0044, Value)).Parameters().empty());

    const auto both = withMode(1, 6);
    ASSERT_EQ(both.size(), 2u);
    ASSERT_TRUE(both[0] && both[1]);
    EXPECT_EQ(*both[0]->Id, "0044-02");
    EXPECT_EQ(both[0]->Value->ToJson().dump(),
              R"({"Id":"0044-02","Value":"0","ValueType":"string","Locked":false,"Mask":"^[0-9]{0,9}$"})");
    EXPECT_EQ(*both[1]->Id, "0044-04");

    const auto noDials = withMode(1, std::nullopt);
    // The list keeps two places: a missing dial count leaves a null in the second instead of
    // shortening the list. The position identifies the item, and callers must test for null.
    ASSERT_EQ(noDials.size(), 2u);
    EXPECT_TRUE(noDials[0]);
    EXPECT_FALSE(noDials[1]);
}

// An entry is written when the reading or the dial count differs from the device. It carries the
// device's channel and the entered reading, plus the dial count if that changed. For the new dial
// count the entered channel 0 gives way to the device's 3, and the unchanged reading 400 = 0x0190
// is still sent as 0x90 1 0 0 ahead of sub-key 4 with 7.
TEST(PulseInputConfigurationModel, ProgramsTheReadingAndAChangedDialCountUnderTheDevicesChannel) {
    const auto mode = std::make_shared<MeterModeModel>(uint8_t{1});
    struct Case {
        const char* why;
        std::shared_ptr<PulseInputConfigurationModel> entered;
        std::shared_ptr<PulseInputConfigurationModel> device;
        Bytes added;  // empty: nothing added, still true
    };
    const Case cases[] = {
        {"a new reading", Input(std::nullopt, 500, 6), Input(0, 400, 6), {1, 1, 0, 2, 4, 0xF4, 1, 0, 0}},
        {"the same values", Input(0, 400, 6), Input(0, 400, 6), {}},
        {"a new dial count", Input(0, 400, 7), Input(3, 400, 6), {1, 1, 3, 2, 4, 0x90, 1, 0, 0, 4, 1, 7}},
        {"both", Input(0, 500, 5), Input(2, 400, 6), {1, 1, 2, 2, 4, 0xF4, 1, 0, 0, 4, 1, 5}},
        {"no dial count entered", Input(0, 400, std::nullopt), Input(0, 400, 6), {}},
        {"the device reports no reading", Input(0, 500, 6), Input(0, std::nullopt, 6), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PelagonPacketBuilder builder;
        EXPECT_TRUE(c.entered->AppendToProgram(builder, {mode, c.device}));
        if (c.added.empty()) {
            EXPECT_EQ(builder.Parameters.size(), 0u);
            continue;
        }
        ASSERT_EQ(builder.Parameters.size(), 1u);
        EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x0044);
        EXPECT_EQ(EntryValue(builder, *builder.Parameters.begin()), c.added);
    }

    PelagonPacketBuilder builder;
    // The device's input now precedes the meter mode, the reverse of the loop above, so the lookup
    // must not rely on their order.
    Input(std::nullopt, 500, 6)->AppendToProgram(builder, {Input(0, 400, 6), mode});
    // After four leading bytes come the key 0x0044 and the length 9, both low byte first, then the
    // nine value bytes and four closing ones.
    EXPECT_EQ(builder.Build(), (Bytes{0xA5, 0x0F, 0x11, 0xA0, 0x44, 0x00, 0x09, 0x00, 0x01, 0x01, 0x00,
                                      0x02, 0x04, 0xF4, 0x01, 0x00, 0x00, 0xED, 0x6D, 0x2C, 0xF9}));
}

TEST(PulseInputConfigurationModel, ProgramsNothingWithoutWhatTheEntryNeeds) {
    const auto qxn = std::make_shared<MeterModeModel>(uint8_t{1});
    const auto device = Input(0, 400, 6);
    struct Case {
        const char* why;
        std::shared_ptr<PulseInputConfigurationModel> entered;
        IProgrammableItem::ExistingData existing;
    };
    // Each row withholds one requirement from a change that would otherwise be written. In the
    // last row the dial count does differ, 7 against 6, but without an entered reading it is not
    // sent by itself.
    const Case cases[] = {
        {"no meter mode", Input(0, 500, 6), {device}},
        {"a meter mode without a value", Input(0, 500, 6), {std::make_shared<MeterModeModel>(), device}},
        {"the encoder mode", Input(0, 500, 6), {std::make_shared<MeterModeModel>(uint8_t{0}), device}},
        {"no pulse input read", Input(0, 500, 6), {qxn}},
        {"the device's channel unknown", Input(0, 500, 6), {qxn, Input(std::nullopt, 400, 6)}},
        {"no reading entered", Input(0, std::nullopt, 7), {qxn, device}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PelagonPacketBuilder builder;
        // False separates a missing requirement from unchanged values, for which the same call
        // returns true and also adds nothing.
        EXPECT_FALSE(c.entered->AppendToProgram(builder, c.existing));
        EXPECT_EQ(builder.Parameters.size(), 0u);
    }

    // Only the first meter mode counts, and it is the one the model keeps.
    const auto second = std::make_shared<MeterModeModel>(uint8_t{1});
    const auto entered = Input(0, 500, 6);
    PelagonPacketBuilder builder;
    EXPECT_FALSE(entered->AppendToProgram(builder, {std::make_shared<MeterModeModel>(uint8_t{2}), second, device}));
    // The failed call still stored the mode it found in the entered model. Parameters() works from
    // that stored mode, so mode 2 leaves it without screen items afterwards.
    EXPECT_EQ(entered->MeterMode()->Mode, 2);
    EXPECT_TRUE(entered->Parameters().empty());
}

TEST(PulseInputConfigurationModel, TwoPulseInputsAreRefusedAndTheOtherPathsAreNotOffered) {
    PelagonPacketBuilder builder;
    const auto qxn = std::make_shared<MeterModeModel>(uint8_t{1});
    // A try block is used because the message is checked as well as the type. FAIL() returns from
    // the test when nothing is thrown.
    try {
        Input(0, 500, 6)->AppendToProgram(builder, {qxn, Input(0, 400, 6), Input(1, 400, 6)});
        FAIL() << "two channels accepted";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "doesn't support multiple channels");
    }
    EXPECT_EQ(builder.Parameters.size(), 0u);

    PulseInputConfigurationModel model;
    EXPECT_THROW(model.Parse(nlohmann::ordered_json::object()), NotSupportedException);
    EXPECT_THROW(model.AppendToRead(builder, {}), NotSupportedException);
    EXPECT_THROW(model.AppendProgramBuilder(builder), NotSupportedException);
    EXPECT_THROW(model.AppendPreprogramReadBuilder(builder), NotSupportedException);
    // Reading is the key alone.
    EXPECT_TRUE(model.AppendReadBuilder(builder));
    // This is the builder the refused calls received, so a count of one also shows that none of
    // them added an entry before throwing.
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x0044);
    EXPECT_EQ(builder.Parameters.begin()->Length, 0);
}
