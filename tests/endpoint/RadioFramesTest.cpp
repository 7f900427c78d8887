/*
 * Pins the radio link's byte formats in both directions: command frames are built and compared
 * with literal bytes, and received bytes are cut into frames and turned into packets. The
 * receiving tests mostly take bytes from the simulated transceiver or the frame encoder and run
 * them through one local helper that pairs a scanner with a manual clock, so frame limits,
 * checksums and packet creation are tested together. Nothing is shared between tests, and time
 * moves only where the helper advances its clock. The last test covers the hardest part, which
 * frame wins when noise, cut frames and valid frames overlap.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "endpoint/radio/RadioCommands.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/PacketScanner.hpp"

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::RF;
using Varnok::Communication::Teskar::Vor::RF::VorFramingPacket;
using Varnok::Testing::SimulatedTransceiver;

namespace {

// Cuts bytes with the link's own strategies, byte gap included, and turns
// every valid frame into packets; each block is fed apart, `pause` after the
// one before it. `zel` gets every Zel frame, valid or not.
std::vector<PacketPtr> ParseBlocks(const std::vector<std::vector<uint8_t>>& blocks,
                                   Services::Milliseconds pause = Services::Milliseconds(0),
                                   std::vector<std::shared_ptr<ZelFramingPacket>>* zelFrames = nullptr) {
    std::vector<PacketPtr> packets;
    // One frame may call this more than once: a dual status frame yields two packets, one for each
    // port.
    auto deliver = [&](const PacketPtr& p) { packets.push_back(p); };
    Communication::Scanning::PacketScanner scanner(
        [&](const std::shared_ptr<Communication::Scanning::FramingPacket>& f) {
            // The scanner reports frames by their base type, so the cast tells the two families
            // apart. Zel frames are recorded before the validity check so that a test can also
            // count the corrupt ones.
            auto z = std::dynamic_pointer_cast<ZelFramingPacket>(f);
            if (z && zelFrames) zelFrames->push_back(z);
            if (z && z->IsValid) ParsedTransceiverReceivedPacket::Signal(z, deliver);
            if (auto v = std::dynamic_pointer_cast<VorFramingPacket>(f); v && v->IsValid)
                ParsedTransceiverReceivedPacket::Signal(v, deliver);
        });
    auto zel = [](std::span<const uint8_t> h) { return std::make_shared<ZelFramingPacket>(h); };
    auto vor = [](std::span<const uint8_t> h) { return std::make_shared<VorFramingPacket>(h); };
    // The start bytes pick the frame class. A Vor frame may come with or without a leading 0x80,
    // hence two entries for the same factory.
    scanner.AddFramingStrategy({0xEC, 0x62, 0xEC, 0x62}, zel);
    scanner.AddFramingStrategy({0x80, 0x54, 0x3D}, vor);
    scanner.AddFramingStrategy({0x54, 0x3D}, vor);
    Testing::ManualClock clock;
    // The scanner measures the gap on this clock, so a half-received frame is dropped only if a
    // test passes a long enough pause.
    scanner.GiveUpPendingFrameAfter(clock, RadioByteGap);
    for (const auto& block : blocks) {
        scanner.Process(block);
        // The clock also moves after the last block, but the scanner is not fed again then. A test
        // that wants the final pause noticed must add an empty block.
        clock.Advance(pause.count());
    }
    return packets;
}

std::vector<PacketPtr> Parse(const std::vector<uint8_t>& bytes) { return ParseBlocks({bytes}); }

std::vector<uint8_t> Hex(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

}  // namespace

// The expected bytes show the layout: serial 12345678 is 0x00BC614E and goes out low byte first
// from offset 3, and the type 0x23 sits at offset 11. The length byte counts 9 plus the payload,
// here 9 + 4 = 0x0D, and the whole frame is 5 bytes longer. The byte before the closing 0x0D is
// the low byte of the sum of all bytes ahead of it: 0x1EF gives 0xEF.
TEST(RadioCommandFrames, TFrameByteForByte) {
    TCommandGenerator g(12345678, 0x23);
    g.Payload->Write(std::array<uint8_t, 4>{});
    const auto expected = Hex(
        {0x54, 0x00, 0x0D, 0x4E, 0x61, 0xBC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0x00, 0x00, 0x00, 0x00, 0xEF, 0x0D});
    EXPECT_EQ(g.ToPacket(), expected);
    EXPECT_EQ(g.ToPacket(), expected);  // repeatable
    TCommandGenerator empty(1, 2);
    EXPECT_EQ(empty.ToPacket().size(), 14u);
    EXPECT_EQ(empty.ToPacket()[2], 0x09);
}

// The length is a single byte holding 9 plus the payload. 246 bytes give exactly 255, while 247
// would give 256 and wrap to 0, so building the frame must throw instead.
TEST(RadioCommandFrames, TFramePayloadThatWouldWrapTheLengthIsRefused) {
    TCommandGenerator fits(1, 2);
    fits.Payload->Write(std::vector<uint8_t>(246));
    EXPECT_EQ(fits.ToPacket()[2], 0xFF);
    TCommandGenerator wraps(1, 2);
    wraps.Payload->Write(std::vector<uint8_t>(247));
    EXPECT_THROW(wraps.ToPacket(), ArgumentOutOfRangeException);
}

// On 15 March the second channel goes from 24 at 07:59 to 25 at 10:30, and the third from 40 at
// 10:30 to 41 at 16:00, so the channels do not all change at the same hour.
TEST(RadioCommandFrames, ChannelPlanAndCFrame) {
    struct Case {
        DateTime at;
        std::array<uint8_t, 3> channels;
    };
    for (const Case& c : {Case{DateTime(2024, 3, 15, 10, 30, 0, 0, DateTimeKind::Utc), {9, 0x19, 0x28}},
                          Case{DateTime(2024, 3, 15, 7, 59, 0, 0, DateTimeKind::Utc), {9, 24, 40}},
                          Case{DateTime(2024, 3, 15, 16, 0, 0, 0, DateTimeKind::Utc), {9, 25, 41}},
                          Case{DateTime(2024, 3, 31, 16, 0, 0, 0, DateTimeKind::Utc), {9, 25, 41}},
                          Case{DateTime(2000, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc), {1, 17, 33}}}) {
        EXPECT_EQ(ChannelCalculator().DetermineChannels(c.at), c.channels) << c.at.Day();
    }
    const std::array<uint8_t, 3> ch{9, 0x19, 0x28};
    // The second byte is the mode passed in, followed by the three channels and the low byte of
    // the sum: 0x43 + 5 + 9 + 25 + 40 = 146 = 0x92.
    EXPECT_EQ(ChannelSetupCommand::Frame(ch, 5), Hex({0x43, 0x05, 0x09, 0x19, 0x28, 0x92, 0x0D}));
    const std::array<uint8_t, 3> specific{1, 17, 33};
    EXPECT_EQ(ChannelSetupCommand::Frame(specific, 4), Hex({0x43, 0x04, 0x01, 0x11, 0x21, 0x7A, 0x0D}));
}

// Both payloads are cut out by skipping the 12 bytes up to and including the type and dropping the
// checksum and end byte. The lengths agree with the rule of 9 plus payload: 0x1B is 9 + 18 and
// 0x1A is 9 + 17. Numbers wider than a byte go low byte first, so 0x1234 appears as 34 12.
TEST(RadioCommandFrames, PingAndBootloadPayloads) {
    const auto ping = NetworkPingCommand::TargetedPingFrame(7, 0x04030201, 5, true);
    EXPECT_EQ(ping[2], 0x1B);
    const std::vector<uint8_t> payload(ping.begin() + 12, ping.end() - 2);
    ASSERT_EQ(payload.size(), 18u);
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 6), Hex({1, 2, 3, 4, 5, 1}));
    const auto boot = BootloadEndpointCommand::EnterBootloaderFrame(7, 0x1234, 0x13121110, 0x0102, 0xA1B2C3D4);
    EXPECT_EQ(boot[2], 0x1A);
    EXPECT_EQ(std::vector<uint8_t>(boot.begin() + 12, boot.end() - 2),
              Hex({0, 0, 0, 0, 0x34, 0x12, 0x10, 0x11, 0x12, 0x13, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1, 0x00}));
}

TEST(RadioCommandFrames, HistoryBlockCounts) {
    EXPECT_EQ(IntervalHistoryCommand::CalculateBlocksToGet(1, 15), 4);
    EXPECT_EQ(IntervalHistoryCommand::CalculateBlocksToGet(30, 15), 90);
    EXPECT_EQ(IntervalHistoryCommand::CalculateBlocksToGet(1, 60), 1);
    // The daily counts drop a partial 24 and stop at 3: 23 gives 0, 92 gives 3, and 200, which
    // holds eight times 24, still gives 3. Zero is refused rather than answered with 0.
    EXPECT_EQ(DailyHistoryCommand::CalculateBlocksToGet(23), 0);
    EXPECT_EQ(DailyHistoryCommand::CalculateBlocksToGet(24), 1);
    EXPECT_EQ(DailyHistoryCommand::CalculateBlocksToGet(92), 3);
    EXPECT_EQ(DailyHistoryCommand::CalculateBlocksToGet(200), 3);
    EXPECT_THROW(DailyHistoryCommand::CalculateBlocksToGet(0), ArgumentOutOfRangeException);
}

// Three coded bytes carry two decoded ones, six bits for each half byte. 59 A6 9A is 010110 011010
// 011010 011010 in bits, which decodes to 0, 6, 6, 6 and so to 06 66; five such groups make the
// ten bytes.
TEST(VorRadioFrame, DecoderKeepAliveAndChecksum) {
    std::array<uint8_t, 15> coded{};
    for (int g = 0; g < 5; ++g) {
        coded[3 * g] = 0x59;
        coded[3 * g + 1] = 0xA6;
        coded[3 * g + 2] = 0x9A;
    }
    const auto decoded = VorFramingPacket::DecodeTeskarPacket(coded);
    EXPECT_TRUE(decoded.Valid);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(decoded.Bytes[i], i % 2 == 0 ? 0x06 : 0x66);

    // Loads a frame by hand as the scanner would: the start bytes go to the constructor, 3 of them
    // with a leading 0x80 and 2 without, then the rest must pass the size check before it is
    // loaded.
    auto frameOf = [](std::vector<uint8_t> bytes) {
        auto frame =
            std::make_shared<VorFramingPacket>(std::span<const uint8_t>(bytes.data(), bytes[0] == 0x80 ? 3 : 2));
        IO::MemoryStream rest(std::vector<uint8_t>(bytes.begin() + (bytes[0] == 0x80 ? 3 : 2), bytes.end()));
        EXPECT_TRUE(frame->CheckSize(rest));
        frame->LoadFrom(rest);
        return frame;
    };
    // These coded bytes decode without error, as shown above, so the frame is rejected for its
    // checksum alone. Its raw length is 2 start bytes plus 15 coded ones.
    std::vector<uint8_t> crcFails{0x54, 0x3D};
    crcFails.insert(crcFails.end(), coded.begin(), coded.end());
    auto bad = frameOf(crcFails);
    EXPECT_FALSE(bad->IsValid);
    EXPECT_TRUE(bad->HasChecksumError());
    EXPECT_EQ(bad->RawData()->Length(), 17);

    // This pattern cannot be decoded, yet it counts as a keep-alive and not as corruption. Code
    // that looks only at the decode error would misjudge it.
    std::vector<uint8_t> keepAlive{0x54, 0x3D, 0x00};
    keepAlive.insert(keepAlive.end(), 14, 0x01);
    auto ka = frameOf(keepAlive);
    EXPECT_TRUE(ka->IsKeepAlive);
    EXPECT_TRUE(ka->HasDecodeError());
    EXPECT_FALSE(ka->IsCorrupt());

    auto good = frameOf(SimulatedTransceiver::VorFrame(1234567, 0x01, 42, true, 0xFFB0));
    EXPECT_TRUE(good->IsValid);
    EXPECT_EQ(good->RawData()->Length(), 20);
    // The low byte of the signal strength 0xFFB0 follows directly on the ten decoded bytes, at
    // index 10.
    EXPECT_EQ(good->DecodedPayload()[10], 0xB0);
}

// The two smaller serials get 70,000,000 added, so 1,234,567 becomes 71,234,567, while the two
// larger ones stay as they are. The pair 0x000F423F and 0x010F423F differs only in the top byte,
// which shows that this byte counts towards the serial.
TEST(ReceivedPackets, VorSerialRuleAndRssi) {
    struct Case {
        uint32_t serial;
        uint32_t source;
    };
    for (const Case c : {Case{0x000F423F, 70'999'999}, Case{0x010F423F, 17'777'215}, Case{1'234'567, 71'234'567},
                         Case{12'345'678, 12'345'678}}) {
        const auto packets = Parse(SimulatedTransceiver::VorFrame(c.serial, 0x01, 500));
        ASSERT_EQ(packets.size(), 1u);
        auto mobile = std::dynamic_pointer_cast<MobileMessageReceivedPacket>(packets[0]);
        ASSERT_TRUE(mobile);
        EXPECT_EQ(mobile->Source, c.source);
        EXPECT_EQ(mobile->CurrentReading, 500u);
        EXPECT_FALSE(mobile->RSSI.has_value());
        EXPECT_TRUE(std::dynamic_pointer_cast<Vor::VorStatus>(mobile->Status));
    }
    const auto withRssi = Parse(SimulatedTransceiver::VorFrame(12'345'678, 0x01, 1, true, 0xFFB0));
    ASSERT_EQ(withRssi.size(), 1u);
    // 0xFFB0 read as a signed 16-bit number is -80.
    EXPECT_EQ(withRssi[0]->RSSI, -80);

    // The raw byte is signed and counts half steps above -90: 0x50 is 80, so 40 - 90 = -50, and
    // 0xB4 is -76, so -38 - 90 = -128. For 0x7F the exact result is -26.5, and the expected value
    // is -26.
    for (const auto& [raw, dbm] :
         std::vector<std::pair<uint8_t, int16_t>>{{0x00, -90}, {0x7F, -26}, {0x80, -154}, {0xB4, -128}, {0x50, -50}})
        EXPECT_EQ(ParsedTransceiverReceivedPacket::RssiFromRaw(raw), dbm);
}

// A dual frame covers two neighbouring serials whichever of them sent it: port A is the even one
// and port B the odd one. So 2001 yields 2000 and 2001, while 2002 yields 2002 and 2003. The
// ports' fields lie 10 bytes apart in the payload.
TEST(ReceivedPackets, CreatorTableDualAndPlain) {
    std::vector<uint8_t> two(20);
    two[2] = 7;   // port A reading
    two[12] = 9;  // port B reading
    const auto dual = Parse(SimulatedTransceiver::ZelFrame(2001, 0x1B, two));
    ASSERT_EQ(dual.size(), 2u);
    EXPECT_EQ(dual[0]->Source, 2000u);
    EXPECT_EQ(dual[1]->Source, 2001u);
    EXPECT_EQ(std::static_pointer_cast<MobileMessageReceivedPacket>(dual[0])->CurrentReading, 7u);
    EXPECT_EQ(std::static_pointer_cast<MobileMessageReceivedPacket>(dual[1])->CurrentReading, 9u);
    const auto even = Parse(SimulatedTransceiver::ZelFrame(2002, 0x1B, two));
    EXPECT_EQ(even[0]->Source, 2002u);
    EXPECT_EQ(even[1]->Source, 2003u);

    const auto plain = Parse(SimulatedTransceiver::ZelFrame(55, 0x4C, Hex({1, 2, 3})));
    ASSERT_EQ(plain.size(), 1u);
    // Compares the exact type, because a cast to the base class would also succeed for a derived
    // packet.
    EXPECT_EQ(typeid(*plain[0]), typeid(ParsedTransceiverReceivedPacket));
    EXPECT_EQ(plain[0]->MessageType, 0x4C);
    EXPECT_EQ(plain[0]->Source, 55u);
    EXPECT_FALSE(ParsedTransceiverReceivedPacket::HasCreator(0x4C));

    auto ack = Parse(SimulatedTransceiver::ZelFrame(5, 0x35, Hex({0})));
    auto cmd = std::dynamic_pointer_cast<CommandAcknowledgeReceivedPacket>(ack.at(0));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->AcknowledgedMessageType, 0x33);
    EXPECT_EQ(cmd->Response, Zel::Model::AcknowledgementResponse::Acknowledged);

    auto valve = Parse(SimulatedTransceiver::ZelFrame(5, 0x3F, Hex({1, 2, 3, 4, 1, 0, 0})));
    EXPECT_TRUE(std::static_pointer_cast<ValveReplyResponsePacket>(valve.at(0))->ValveActuating);

    // Zeroed gateway entries count as absent, so a full-sized payload of zeros gives an empty
    // list.
    auto gateways = Parse(SimulatedTransceiver::ZelFrame(5, 0x42, std::vector<uint8_t>(24)));
    EXPECT_TRUE(
        std::static_pointer_cast<DiscoveryModeGatewaysHeardReceivedPacket>(gateways.at(0))->GatewaysHeard.empty());

    auto version = Parse(SimulatedTransceiver::ZelFrame(0, 0xFF, Hex({2, 5, 0, 0, 0, 1, 0, 0})));
    auto xcvr = std::static_pointer_cast<TransceiverFirmwareVersionReceivedPacket>(version.at(0));
    EXPECT_EQ(xcvr->ToString(), "2.5");
    // The expected 256 is the last four payload bytes, 0 1 0 0, read low byte first.
    EXPECT_EQ(xcvr->AvaliableMemory, 256u);
}

// The frame ends with the signal strength, the checksum and the channel. The channel byte stays
// altered for the second check, which is harmless because the first one has just shown that it
// does not matter.
TEST(ReceivedPackets, ZelFrameChecksumCoversRssiButNotChannel) {
    auto frame = SimulatedTransceiver::ZelFrame(9, 0x4C, Hex({}));
    frame.back() ^= 0xFF;  // the channel byte
    EXPECT_EQ(Parse(frame).size(), 1u);
    frame[frame.size() - 3] ^= 1;  // the RSSI byte
    EXPECT_TRUE(Parse(frame).empty());
}

TEST(ZelRadioFrame, AWholeValidFrameInsideAnotherCutsItOnlyWhenItRunsToItsEndOrPast) {
    const uint8_t ack[] = {0x00};
    const auto reply = ZelFramingPacket::Encode(0, 1000, 0x35, ack);
    const auto broadcast = SimulatedTransceiver::VorFrame(1234567, 0x01, 42, false, 0);
    // Noise that opens a frame of `length` from `fill` bytes and then the
    // reply, its checksum made to hold on the reply's byte where it falls.
    const auto noiseInto = [&](uint8_t length, std::size_t fill) {
        std::vector<uint8_t> noise{0xEC, 0x62, 0xEC, 0x62, length};
        noise.resize(5 + fill, 0x3B);
        // Index within the reply of the byte that will serve as the noise frame's checksum. A
        // whole frame is its length byte plus 8, with the checksum second to last, so length 20
        // with 10 fill bytes gives 26 - 15 = 11. The length must be large enough to reach into the
        // reply but not past it, or this index is out of range.
        const std::size_t checksumAt = length + 6u - noise.size();
        uint32_t sum = 0;
        for (const uint8_t b : noise) sum += b;
        for (std::size_t i = 0; i < checksumAt; ++i) sum += reply[i];
        // The reply's bytes must stay untouched, so the first fill byte absorbs the difference
        // between the sum and the wanted checksum, modulo 256. This needs at least one fill byte.
        noise[5] = static_cast<uint8_t>(noise[5] + reply[checksumAt] - static_cast<uint8_t>(sum));
        return noise;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> before;
        std::vector<uint8_t> behind;
        // Whether the frame before waits for bytes the one behind does not
        // bring, so that only the link's byte gap gives it up.
        bool shortOfItsBytes;
    };
    // The 18-byte reply decides the first three rows: lengths 20 and 25 end the noise 13 and 18
    // bytes into it, and the reply cut at 12 bytes borrows 6. The last three announce far more
    // than follows: 0xFF asks for 263 bytes, 0x80 for 136 and 0xEC for 244.
    const std::vector<Case> cases{
        {"a noise frame whose checksum holds, ending inside the frame behind", noiseInto(20, 10), reply, false},
        {"a noise frame whose checksum holds, ending on the last byte of the frame behind", noiseInto(25, 10), reply,
         false},
        {"a cut frame ending inside the frame behind", std::vector<uint8_t>(reply.begin(), reply.begin() + 12), reply,
         false},
        {"a cut header", {0xEC, 0x62, 0xEC, 0x62, 0xFF}, reply, true},
        {"a noise length running over a Vor broadcast", {0xEC, 0x62, 0xEC, 0x62, 0x80, 0x11}, broadcast, true},
        {"the sync of the frame behind inside the cut one", {0xEC, 0x62, 0xEC, 0x62, 0xEC, 0x62}, reply, true},
    };
    const auto pause = RadioByteGap + Services::Milliseconds(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing the frame behind on its own gives the expected source and proves that it is
        // valid by itself.
        const auto source = Parse(c.behind).at(0)->Source;
        // Without a pause the open frame swallows the one behind, which shows that the later
        // success comes from the byte gap.
        if (c.shortOfItsBytes) {
            EXPECT_TRUE(ParseBlocks({c.before, c.behind}).empty()) << "the frame behind is inside the one before";
        }
        auto together = c.before;
        together.insert(together.end(), c.behind.begin(), c.behind.end());
        // A pause before the frame behind, or one after both (an empty block
        // marks when the next one comes).
        const std::vector<std::vector<std::vector<uint8_t>>> splits{{c.before, c.behind}, {together, {}}};
        for (const auto& blocks : splits) {
            // Frames that get all their bytes are run without a pause, so there the valid frame
            // must come through by the cutting rule and not by the gap.
            const auto packets = ParseBlocks(blocks, c.shortOfItsBytes ? pause : Services::Milliseconds(0));
            ASSERT_EQ(packets.size(), 1u) << blocks.size() << " blocks of " << blocks[0].size() << " bytes first";
            EXPECT_EQ(packets[0]->Source, source);
        }
    }

    // A whole frame with a whole valid frame inside it is one frame, however
    // its bytes are split.
    std::vector<uint8_t> nested{0xEC, 0x62, 0xEC, 0x62, 0x29, 0xDF, 0x01, 0xEC, 0x62, 0xEC,
                                0x62, 0x14, 0x60, 0x5B, 0x67, 0x00, 0xA6, 0xD2, 0xB6};
    // The outer frame announces 0x29 + 8 = 49 bytes. The inner one starts at index 7 with length
    // 0x14, so it is 28 bytes long and ends at index 34, well before the outer end. Its bytes add
    // up to a multiple of 256, so one of these zeros is its valid checksum.
    nested.resize(nested.size() + 27, 0x00);
    nested.insert(nested.end(), {0x01, 0xA6, 0xEC});
    ASSERT_EQ(nested.size(), 49u);
    // Both ends of the range are included, so an empty first block and an empty second block are
    // tried too.
    for (std::size_t cut = 0; cut <= nested.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<std::shared_ptr<ZelFramingPacket>> frames;
        ParseBlocks({std::vector<uint8_t>(nested.begin(), nested.begin() + static_cast<std::ptrdiff_t>(cut)),
                     std::vector<uint8_t>(nested.begin() + static_cast<std::ptrdiff_t>(cut), nested.end())},
                    Services::Milliseconds(0), &frames);
        // Corrupt Zel frames are collected as well, so a count of one also rules out a stray
        // report of the inner frame.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0]->IsValid);
        EXPECT_EQ(frames[0]->Length, 0x29);
    }

    // A valid frame that arrives in pieces is not given up on for start bytes
    // in it that open no whole frame.
    std::vector<uint8_t> payload(40, 0x4B);
    // A lone 0xEC matches only the first of the four start bytes. It lies in the first piece, so
    // the scanner meets it while the rest of the frame is still to come.
    payload[3] = 0xEC;
    const auto big = ZelFramingPacket::Encode(0, 2000, 0x4C, payload);
    const auto packets = ParseBlocks({std::vector<uint8_t>(big.begin(), big.begin() + 30),
                                      std::vector<uint8_t>(big.begin() + 30, big.end()), reply});
    // The second packet is the reply sent behind, which shows that the scanner is still in step
    // after the split frame.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->Source, 2000u);
}
