// The newer-platform frame: every kind built and taken in byte for byte, the
// codec's answers, and the frame object's three-step take-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "core/Exceptions.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/PelagonTestBytes.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "transport/PacketScanner.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Testing::Bytes;

// The identifier is the value as it stands in the frame's length word: 0x0000 is the one-byte sum,
// 0x1000 the CRC-16 and 0x2000 the CRC-32.
std::shared_ptr<const IPacketIntegrityStrategy> Kind(uint16_t id) { return IntegrityStrategies::Find(id); }

IO::StreamFactory Order(bool bigEndian) {
    return bigEndian ? IO::StreamFactory(&IO::BigEndianStream::Create)
                     : IO::StreamFactory(&IO::LittleEndianStream::Create);
}

TEST(PelagonFraming, DefaultBuilderWithProductCodeIsTheDocumentedFrame) {
    PelagonPacketBuilder builder;
    builder.Parameters.Add(PelagonCoreKey::ProductCode);
    // After the marker 0xA5 and the byte-order mark 0x0F comes the length word 0xA008: 0x8000 for
    // wide entry headers, 0x2000 for CRC-32, and 8 for the bytes that follow, four of payload and
    // four of CRC.
    EXPECT_EQ(builder.Build(), Testing::WithCrc32({0xA5, 0x0F, 0x08, 0xA0, 0x04, 0x00, 0x00, 0x00}));

    PelagonPacketBuilder identity;
    identity.Parameters.Add(PelagonCoreKey::ProductCode).Add(PelagonCoreKey::DeviceID);
    // A second empty entry adds four bytes, so the length grows from 8 to 12. The last four bytes
    // are written out here, which pins the CRC without help from the reference function.
    EXPECT_EQ(identity.Build(),
              (Bytes{0xA5, 0x0F, 0x0C, 0xA0, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0B, 0x6D, 0x74, 0x45}));
}

// One entry (key 0x06, u16 0x0102) in every kind: the exact bytes, and the
// same parameter back from the take-in.
TEST(PelagonFraming, EveryFrameKindRoundTripsByteForByte) {
    struct Case {
        bool big;
        bool light;
        uint16_t kind;
        Bytes expected;
    };
    // The sum starts at 1, not 0, and takes in the header as well. For the first case the bytes
    // add up to 0xC4, so the check byte is 0xC5.
    const auto sum = [](Bytes b) {
        uint8_t s = 1;
        for (auto x : b) s = static_cast<uint8_t>(s + x);
        b.push_back(s);
        return b;
    };
    // The CRC is written in the byte order of the frame, so the same number ends up as high byte
    // first or low byte first.
    const auto crc16 = [](Bytes b, bool big) {
        const uint16_t c = Testing::ReferenceCrc16(b);
        if (big)
            b.insert(b.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
        else
            b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
        return b;
    };
    // The shifts run 24, 16, 8, 0, which puts the high byte first. WithCrc32 serves the
    // little-endian cases.
    const auto crc32be = [](Bytes b) {
        const uint32_t c = Testing::ReferenceCrc32(b);
        for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(c >> (8 * i)));
        return b;
    };
    // The length counts payload plus check value. A light entry has one byte each for key and
    // length, so the payload is 4 bytes and the lengths are 5, 6 and 8; a wide one has two each,
    // which gives 6 bytes and 7, 8 and 10.
    const std::vector<Case> cases{
        {false, true, 0x0000, sum({0xA5, 0x0F, 0x05, 0x00, 0x06, 0x02, 0x02, 0x01})},
        {false, true, 0x1000, crc16({0xA5, 0x0F, 0x06, 0x10, 0x06, 0x02, 0x02, 0x01}, false)},
        {false, true, 0x2000, Testing::WithCrc32({0xA5, 0x0F, 0x08, 0x20, 0x06, 0x02, 0x02, 0x01})},
        {false, false, 0x0000, sum({0xA5, 0x0F, 0x07, 0x80, 0x06, 0x00, 0x02, 0x00, 0x02, 0x01})},
        {false, false, 0x1000, crc16({0xA5, 0x0F, 0x08, 0x90, 0x06, 0x00, 0x02, 0x00, 0x02, 0x01}, false)},
        {false, false, 0x2000, Testing::WithCrc32({0xA5, 0x0F, 0x0A, 0xA0, 0x06, 0x00, 0x02, 0x00, 0x02, 0x01})},
        {true, true, 0x0000, sum({0xA5, 0xF0, 0x00, 0x05, 0x06, 0x02, 0x01, 0x02})},
        {true, true, 0x1000, crc16({0xA5, 0xF0, 0x10, 0x06, 0x06, 0x02, 0x01, 0x02}, true)},
        {true, true, 0x2000, crc32be({0xA5, 0xF0, 0x20, 0x08, 0x06, 0x02, 0x01, 0x02})},
        {true, false, 0x0000, sum({0xA5, 0xF0, 0x80, 0x07, 0x00, 0x06, 0x00, 0x02, 0x01, 0x02})},
        {true, false, 0x1000, crc16({0xA5, 0xF0, 0x90, 0x08, 0x00, 0x06, 0x00, 0x02, 0x01, 0x02}, true)},
        {true, false, 0x2000, crc32be({0xA5, 0xF0, 0xA0, 0x0A, 0x00, 0x06, 0x00, 0x02, 0x01, 0x02})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "big " << c.big << " light " << c.light << " kind " << c.kind);
        PelagonPacketBuilder builder(Kind(c.kind));
        builder.SetStreamCreator(Order(c.big));
        builder.IsLight = c.light;
        // The two bytes of 0x0102 differ, so a value written or read in the wrong order cannot
        // pass unseen.
        builder.Parameters.Add(PelagonCoreKey::DeviceIDString, uint16_t{0x0102});
        EXPECT_EQ(builder.Build(), c.expected);

        const auto frame = PelagonFramingPacket::Create(c.expected);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->IsValid);
        EXPECT_EQ(frame->IsLight(), c.light);
        ASSERT_TRUE(frame->Parameters());
        ASSERT_EQ(frame->Parameters()->size(), 1u);
        const auto& p = *frame->Parameters()->at(0);
        EXPECT_EQ(p.KeyValue, 0x06);
        EXPECT_EQ(p.Length, 2);
        // The parameter reads through its own stream, which must have the byte order found in the
        // frame, since none is passed in here.
        EXPECT_EQ(p.Data->ReadUInt16(), 0x0102);

        const auto decoded = PelagonFrameCodec::Decode(c.expected);
        ASSERT_TRUE(std::holds_alternative<PelagonFrame>(decoded));
        EXPECT_TRUE(std::get<PelagonFrame>(decoded).CRCValid());
        // A reader goes on to the next frame by this count, so it must cover marker, header,
        // payload and check value.
        EXPECT_EQ(std::get<PelagonFrame>(decoded).Consumed, c.expected.size());
    }
}

TEST(PelagonFraming, CodecAsksForWhatIsMissingAndNamesFaults) {
    const Bytes frame = Testing::WithCrc32({0xA5, 0x0F, 0x08, 0xA0, 0x04, 0x00, 0x00, 0x00});
    // Fed from nothing: each answer asks for exactly what the whole frame then supplies.
    std::size_t have = 0;
    for (;;) {
        // The codec keeps nothing between calls: each round hands it the whole beginning of the
        // frame again, only longer.
        const auto answer = PelagonFrameCodec::Decode(std::span(frame).first(have));
        if (const auto* more = std::get_if<Communication::Frames::NeedMore>(&answer)) {
            // An answer that asks for 0 more bytes would keep this loop, and a reader built like
            // it, running forever.
            ASSERT_GT(more->Count, 0u);
            have += more->Count;
            // Asking for too much would make a reader wait for bytes that do not come. It also
            // keeps the next call to first() within the frame.
            ASSERT_LE(have, frame.size());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<PelagonFrame>(answer));
        break;
    }
    EXPECT_EQ(have, frame.size());

    using Communication::Frames::Bad;
    // The length word is 0xB008. Its check bits are 0x3000, or 12288 in decimal, and no kind has
    // that number. The fault is named from the header alone, without asking for the rest.
    EXPECT_EQ(std::get<Bad>(PelagonFrameCodec::Decode(Bytes{0xA5, 0x0F, 0x08, 0xB0})).Reason,
              "Invalid integrity check requested 12288. ");
    // The second byte must be one of the two byte-order marks, so two bytes are enough to refuse
    // this.
    EXPECT_TRUE(std::holds_alternative<Bad>(PelagonFrameCodec::Decode(Bytes{0xA5, 0x55})));
    // The codec does not look further along for a marker; finding the next start is the scanner's
    // work.
    EXPECT_TRUE(std::holds_alternative<Bad>(PelagonFrameCodec::Decode(Bytes{0x00, 0xA5})));
    // L = 2 cannot hold a CRC-32: refused, never read with a negative payload.
    EXPECT_TRUE(std::holds_alternative<Bad>(PelagonFrameCodec::Decode(Bytes{0xA5, 0x0F, 0x02, 0xA0, 0, 0})));
}

TEST(PelagonFraming, CreateRefusesWhatIsNoWholeFrame) {
    // A wrong start and a frame one byte short both give null, whereas an unknown integrity kind
    // throws. Callers have to handle both outcomes.
    EXPECT_EQ(PelagonFramingPacket::Create(Bytes{0xA5, 0x00, 0x08, 0xA0}), nullptr);
    const Bytes frame = Testing::WithCrc32({0xA5, 0x0F, 0x08, 0xA0, 0x04, 0x00, 0x00, 0x00});
    EXPECT_EQ(PelagonFramingPacket::Create(std::span(frame).first(frame.size() - 1)), nullptr);
    try {
        // Eight bytes follow the header, as the length demands, so the integrity kind is the one
        // thing left to refuse.
        PelagonFramingPacket::Create(Bytes{0xA5, 0x0F, 0x08, 0xB0, 0, 0, 0, 0, 0, 0, 0, 0});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid integrity check requested 12288. ");
    }
    // L shorter than the integrity value: loaded invalid, nothing unpacked.
    const auto tooShort = PelagonFramingPacket::Create(Bytes{0xA5, 0x0F, 0x02, 0xA0, 0x00, 0x00});
    ASSERT_TRUE(tooShort);
    // The codec calls such bytes Bad, but Create still returns an object, so a result that is not
    // null must be checked for IsValid before use.
    EXPECT_FALSE(tooShort->IsValid);
    EXPECT_FALSE(tooShort->Parameters());
}

TEST(PelagonFraming, IntegrityMismatchAndMalformedPayloadExposeNoParameters) {
    Bytes frame = Testing::WithCrc32({0xA5, 0x0F, 0x08, 0xA0, 0x04, 0x00, 0x00, 0x00});
    // One flipped bit in the stored CRC is enough. Header and payload stay well formed, so the
    // mismatch is the sole fault.
    frame.back() ^= 0x01;
    const auto corrupt = PelagonFramingPacket::Create(frame);
    ASSERT_TRUE(corrupt);
    EXPECT_FALSE(corrupt->IsValid);
    EXPECT_FALSE(corrupt->CRCValid());
    // The payload would unpack without trouble, yet it counts as not valid because it is not taken
    // in after a failed check.
    EXPECT_FALSE(corrupt->PayloadParametersValid());
    EXPECT_FALSE(corrupt->Parameters());
    EXPECT_TRUE(corrupt->IsCorrupt());

    // A good first entry, then one whose length is one byte more than remains.
    const Bytes cut =
        Testing::WithCrc32({0xA5, 0x0F, 0x0F, 0xA0, 0x04, 0x00, 0x01, 0x00, 0x07, 0x05, 0x00, 0x03, 0x00, 0x01, 0x02});
    const auto malformed = PelagonFramingPacket::Create(cut);
    ASSERT_TRUE(malformed);
    // Of the 11 payload bytes the first entry takes five: a header of four and the value 0x07. The
    // second then claims three bytes where two are left. A matching CRC is therefore not enough
    // for IsValid; the entries must fit the payload too.
    EXPECT_TRUE(malformed->CRCValid());
    EXPECT_FALSE(malformed->IsValid);
    EXPECT_FALSE(malformed->PayloadParametersValid());
    // The first entry is not handed out as the frame's content.
    EXPECT_FALSE(malformed->Parameters());
}

TEST(PelagonFraming, ZeroLengthEntriesAndLightKeysUnpack) {
    PelagonPacketBuilder builder;
    builder.Parameters.Add(PelagonCoreKey::ProductCode).Add(PelagonCoreKey::PacketID, uint16_t{9});
    const auto frame = PelagonFramingPacket::Create(builder.Build());
    ASSERT_TRUE(frame && frame->Parameters());
    // This is a reference into the frame object, so the frame has to stay alive while the list is
    // used.
    const auto& list = *frame->Parameters();
    ASSERT_EQ(list.size(), 2u);
    // An empty entry keeps its place in the list, so the one after it is still found at index 1.
    EXPECT_EQ(list.at(0)->Length, 0);
    EXPECT_FALSE(list.at(0)->HasData());
    EXPECT_EQ(list.at(1)->KeyValue, 0x07);
    EXPECT_EQ(list.at(1)->Data->ReadUInt16(), 9);

    IO::MemoryStream raw(Bytes{0x06, 0x04, 1, 2, 3, 4}, false);
    IO::LittleEndianStream light(raw);
    // Takes a bare light payload with no frame around it: key 6, length 4, then four bytes. The
    // factory is passed as well, so that each entry's data can be given a stream in the right byte
    // order.
    const auto entries = PelagonFramingPacket::UnpackLight(light, IO::StreamFactory(&IO::LittleEndianStream::Create));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->KeyValue, 6);
    EXPECT_EQ(entries[0]->Length, 4);
}

TEST(PelagonFraming, ScannerFindsFramesAfterNoiseAndInsideACorruptOne) {
    const Bytes good = Testing::WithCrc32({0xA5, 0x0F, 0x08, 0xA0, 0x04, 0x00, 0x00, 0x00});
    // A false start whose "length" swallows the real frame, which must still be found.
    Bytes stream{0x00, 0xA5, 0x0F, 0x0C, 0xA0};
    // The false header claims 12 bytes, and the good frame is 12 bytes long, so the corrupt frame
    // takes it in whole. The scanner has to look again inside those bytes once the check fails.
    stream.insert(stream.end(), good.begin(), good.end());
    std::vector<bool> valid;
    Communication::Scanning::PacketScanner scanner(
        [&](const std::shared_ptr<Communication::Scanning::FramingPacket>& p) { valid.push_back(p->IsValid); });
    // Each byte order has its own two-byte start and its own strategy. The order is captured by
    // value because the strategies run later, in Process, when the loop variable is gone.
    for (const uint8_t order : {PelagonFrameCodec::LittleEndianOrder, PelagonFrameCodec::BigEndianOrder})
        scanner.AddFramingStrategy({0xA5, order}, [order](std::span<const uint8_t> header) {
            return std::make_shared<PelagonFramingPacket>(header, *PelagonFrameCodec::StreamFactoryFor(order));
        });
    scanner.Process(stream);
    ASSERT_FALSE(valid.empty());
    // The last report alone is checked, so the test leaves open how many corrupt frames are
    // reported before the good one.
    EXPECT_TRUE(valid.back());
}

}  // namespace
