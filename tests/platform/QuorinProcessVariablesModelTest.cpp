// The Quorin process-variables model.
#include <gtest/gtest.h>

#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks how one parameter value, a run of sub-key, length and data entries, becomes the typed
// fields of the model, and which inputs leave those fields unset. The tests wrap raw bytes with
// ReceivedParameter or ReceivedPacket, build the model from them and compare its fields.
// Construction from already split entries and from a bare stream is covered too, as is the refusal
// to append anything but a read request.
constexpr uint16_t Key = 0x0F03;

// Numbers stand low byte first: 04 02 05 00 is sub-key 4 with two bytes, hence the counter 5, and
// 05 04 78 56 34 12 gives 0x12345678, which is 305419896. No entry follows sub-key 6, so the
// static CRC fields must stay unset.
const Bytes Sample = {0x01, 0x01, 0x00, 0x02, 0x01, 0x01, 0x03, 0x01, 0x01, 0x04, 0x02, 0x05, 0x00,
                      0x05, 0x04, 0x78, 0x56, 0x34, 0x12, 0x06, 0x04, 0x78, 0x56, 0x34, 0x12};

}  // namespace

TEST(QuorinProcessVariablesModel, DecodesTheSample) {
    const QuorinProcessVariablesModel model(ReceivedParameter(Key, Sample));
    EXPECT_EQ(model.ChannelID, 0);
    EXPECT_EQ(model.LegallyRelevantLockState, 1);
    EXPECT_EQ(model.LegallyRelevantLatchState, 1);
    EXPECT_EQ(model.LegallyRelevantRuntimeEventCounter, 5u);
    EXPECT_EQ(model.LegallyRelevantNominal32bitCrcApplication, 305419896u);
    EXPECT_EQ(model.LegallyRelevantRuntime32bitCrcApplication, 305419896u);
    EXPECT_FALSE(model.LegallyRelevantNominal32bitCrcStatic);
    EXPECT_FALSE(model.LegallyRelevantRuntime32bitCrcStatic);
    EXPECT_TRUE(model.IsMid());
    EXPECT_TRUE(model.IsValid());
    // Decoding must leave the value's stream at its start, so that the next reader of the same
    // parameter sees the whole value.
    EXPECT_EQ(model.Parameter->Data->BaseStream().Position(), 0);
    EXPECT_EQ(std::get<bool>(*model.GetProperty("IsMid")), true);
}

// IsMid follows the latch state alone: 1 gives true, while 0, 2 and an absent sub-key 3 give
// false. No row carries a lock state, so the result cannot depend on one.
TEST(QuorinProcessVariablesModel, LatchStatesCountersAndUnknownSubKeys) {
    const struct {
        Bytes value;
        bool mid;
        // Unset means that the sub-key does not occur, which is a different result from a decoded
        // zero.
        std::optional<uint32_t> counter, staticRuntime;
    } cases[] = {
        {{0x03, 0x01, 0x00}, false, std::nullopt, std::nullopt},
        {{0x03, 0x01, 0x02}, false, std::nullopt, std::nullopt},
        {{0x01, 0x01, 0x00}, false, std::nullopt, std::nullopt},
        // Two bytes of counter only; a repeated sub-key: the later wins; 0x09 and empty entries are skipped.
        {{0x04, 0x04, 0xFF, 0xFF, 0x01, 0x00, 0x09, 0x01, 0x01, 0x03, 0x00, 0x03, 0x01, 0x00, 0x03, 0x01, 0x01},
         true,
         0xFFFF,
         std::nullopt},
        {{0x08, 0x04, 0x01, 0x02, 0x03, 0x04, 0x07, 0x04, 0x0A, 0x0B, 0x0C, 0x0D}, false, std::nullopt, 0x04030201},
    };
    for (const auto& c : cases) {
        const QuorinProcessVariablesModel model(ReceivedParameter(Key, c.value));
        SCOPED_TRACE(testing::PrintToString(c.value));
        EXPECT_EQ(model.IsMid(), c.mid);
        EXPECT_EQ(model.LegallyRelevantRuntimeEventCounter, c.counter);
        EXPECT_EQ(model.LegallyRelevantRuntime32bitCrcStatic, c.staticRuntime);
        EXPECT_TRUE(model.IsValid());
    }
    // Sub-key 5 announces four bytes but only one follows, so construction fails instead of
    // yielding a shortened CRC.
    EXPECT_THROW(QuorinProcessVariablesModel(ReceivedParameter(Key, {0x05, 0x04, 0x01})),
                 ParameterLengthMismatchException);
}

TEST(QuorinProcessVariablesModel, ConstructorsAndReadOnly) {
    // From a packet: the first entry with the key; none leaves it empty and not valid.
    const auto packet = ReceivedPacket([](PelagonPacketBuilder& b) {
        b.Parameters.Add(Key, ValueWriter([](IO::StreamBase& s) { s.WriteByte(0x03).WriteByte(1).WriteByte(1); }));
        b.Parameters.Add(Key, ValueWriter([](IO::StreamBase& s) { s.WriteByte(0x03).WriteByte(1).WriteByte(0); }));
    });
    EXPECT_TRUE(QuorinProcessVariablesModel(packet).IsMid());
    const QuorinProcessVariablesModel missing(
        ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::Temperature); }));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.IsMid());

    // From sub-key entries already split.
    const auto parameter = ReceivedParameter(Key, Sample);
    // Rewinds first so that the split starts at the first sub-key.
    parameter->Data->SeekToBeginning();
    const QuorinProcessVariablesModel fromEntries(parameter->ExtractSubKeys());
    EXPECT_EQ(fromEntries.LegallyRelevantNominal32bitCrcApplication, 305419896u);
    EXPECT_TRUE(fromEntries.IsValid());

    // From a stream: the key only; nothing is read.
    IO::MemoryStream bytes(Sample);
    IO::LittleEndianStream stream(bytes);
    const QuorinProcessVariablesModel fromStream(stream);
    EXPECT_FALSE(fromStream.ChannelID);
    EXPECT_FALSE(fromStream.LegallyRelevantLatchState);
    EXPECT_FALSE(fromStream.IsValid());
    EXPECT_EQ(fromStream.Key.Value(), Key);

    QuorinProcessVariablesModel model;
    PelagonPacketBuilder builder;
    EXPECT_THROW(model.AppendProgramBuilder(builder), NotSupportedException);
    EXPECT_THROW(model.AppendPreprogramReadBuilder(builder), NotSupportedException);
    EXPECT_TRUE(model.AppendReadBuilder(builder));
    // The two refused calls used this same builder, so a count of one also shows that they added
    // nothing before throwing. ASSERT ends the test here on an empty list, before begin() is
    // dereferenced.
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, Key);
}
