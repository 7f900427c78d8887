// The Vor frame codecs without a channel: request bytes with their CRC, the
// two reply forms, and the profile frame's reads; then the readers, the
// session loop over those codecs, on the in-memory pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/vor/TeskarVorIRRequest.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/IRReplyReading.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar::Vor;
using Bytes = std::vector<uint8_t>;

// Puts the CRC high byte first, then a body with its numbers low byte first: a count byte, the
// starting read number, the first reading and the 24-bit records. The count covers what follows
// it, 2 + 4 + 3 per record, so four records give 18 and a frame of 21 bytes. More than 83 records
// would overflow that one byte.
Bytes ProfileFrame(uint16_t start, uint32_t first, const std::vector<uint32_t>& records) {
    Bytes body{static_cast<uint8_t>(6 + 3 * records.size()), static_cast<uint8_t>(start),
               static_cast<uint8_t>(start >> 8)};
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(first >> (8 * i)));
    for (uint32_t r : records) {
        body.push_back(static_cast<uint8_t>(r));
        body.push_back(static_cast<uint8_t>(r >> 8));
        body.push_back(static_cast<uint8_t>(r >> 16));
    }
    const uint16_t crc = VorCrc(body);
    Bytes frame{static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// Each expected frame is 0x87, two CRC bytes, the type and the payload. The CRC leaves out the
// 0x87: for type 0x0B without a payload it is 0x6E1D, taken over the single byte 0x0B.
TEST(VorFrames, RequestsCarryTheirCrcHighByteFirst) {
    struct Case {
        uint8_t Type;
        Bytes Payload;
        Bytes Frame;
    };
    const std::vector<Case> cases{
        {0x08, {0x13, 0x02, 0x00, 0x00, 0x01}, {0x87, 0xD6, 0xC4, 0x08, 0x13, 0x02, 0x00, 0x00, 0x01}},
        {0x0B, {}, {0x87, 0x6E, 0x1D, 0x0B}},
        {0x01, {}, {0x87, 0xC2, 0x9A, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(VorRequestCodec::Encode(c.Type, c.Payload), c.Frame);
    }
    // The catalogue check value of CRC-16/EN-13757.
    const std::string check = "123456789";
    EXPECT_EQ(VorCrc(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xC2B7);
}

// A codec judges what has arrived and says how many bytes it needs for its next step, which may be
// fewer than the whole reply lacks: an empty buffer asks for 1, not 4.
TEST(VorFrames, FixedAndVariableRepliesSayWhatTheyNeed) {
    using D = Decoded<VorReply>;
    EXPECT_EQ(std::get<NeedMore>(VorFixedReplyCodec::Decode(0x78, 3, Bytes{})), NeedMore{1});
    EXPECT_EQ(std::get<NeedMore>(VorFixedReplyCodec::Decode(0x78, 3, Bytes{0x78, 1})), NeedMore{2});
    // The trailing 9 belongs to whatever comes next: Consumed is one start byte plus three payload
    // bytes.
    const Bytes fixed{0x78, 1, 2, 3, 9};
    const D whole = VorFixedReplyCodec::Decode(0x78, 3, fixed);
    ASSERT_TRUE(std::holds_alternative<VorReply>(whole));
    EXPECT_EQ(Bytes(std::get<VorReply>(whole).Payload.begin(), std::get<VorReply>(whole).Payload.end()),
              (Bytes{1, 2, 3}));
    EXPECT_EQ(std::get<VorReply>(whole).Consumed, 4u);
    EXPECT_TRUE(std::holds_alternative<VorReply>(VorFixedReplyCodec::Decode(0x78, 0, Bytes{0x78})));
    EXPECT_TRUE(std::holds_alternative<Bad>(VorFixedReplyCodec::Decode(0x78, 0, Bytes{0x4B})));

    // The variable form has a four-byte head: the start byte, two more bytes and a count of the
    // bytes that follow. With two held it asks for the rest of the head; once the count of 2 is
    // known the total is 6, so five held leaves 1.
    EXPECT_EQ(std::get<NeedMore>(VorVariableReplyCodec::Decode(0x78, Bytes{0x78, 0xAA})), NeedMore{2});
    EXPECT_EQ(std::get<NeedMore>(VorVariableReplyCodec::Decode(0x78, Bytes{0x78, 0xAA, 0xBB, 0x02, 0x01})),
              NeedMore{1});
    const D variable = VorVariableReplyCodec::Decode(0x78, Bytes{0x78, 0xAA, 0xBB, 0x02, 0x01, 0x02, 0x78});
    ASSERT_TRUE(std::holds_alternative<VorReply>(variable));
    // The payload keeps the two head bytes and the count along with the data, and drops the start
    // byte.
    EXPECT_EQ(std::get<VorReply>(variable).Payload.size(), 5u);
    EXPECT_EQ(std::get<VorReply>(variable).Consumed, 6u);
    EXPECT_TRUE(std::holds_alternative<Bad>(VorVariableReplyCodec::Decode(0x78, Bytes{0x87})));
}

// Read numbers fall as time advances, so this frame holds reads 5, 4, 3, 2 and 1, oldest first.
// Each change is a signed 20-bit number below the flag bits.
TEST(VorFrames, AProfileFrameGivesItsReadsBackFromTheTimeBase) {
    const DateTime base(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    // Read 5 holds 1000 with tamper; then +5, a gap, -1 (0x0FFFFF), and a
    // delta with the leak and tamper bits.
    const auto frame = ProfileFrame(5, 0x80000000u | 1000, {0x000005, 0xFFFFFF, 0x0FFFFF, 0xC00002});
    ASSERT_TRUE(VorProfileFrameCodec::CheckCRC(frame));
    EXPECT_EQ(VorProfileFrameCodec::StartingRead(frame), 5);
    // A count byte of 18 leaves 12 bytes after the 6 fixed ones: four records, plus the first
    // reading.
    EXPECT_EQ(VorProfileFrameCodec::FrameLength(frame), 5);

    const auto reads = VorProfileFrameCodec::Parse(frame, 15, base, 1'000'000, 2);
    ASSERT_EQ(reads.size(), 5u);
    EXPECT_EQ(reads[0].FullReading, 1000u);
    EXPECT_EQ(reads[0].RawReading, 1000);
    EXPECT_TRUE(reads[0].Tamper());
    EXPECT_FALSE(reads[0].Leak());
    // indexOffset 2 + read number 5 - 1 = 6 intervals back.
    EXPECT_EQ(reads[0].ReadingDate, base.AddMinutes(-90));
    EXPECT_EQ(reads[1].FullReading, 1005u);
    EXPECT_EQ(reads[1].Consumption, 5);
    EXPECT_EQ(reads[1].ReadingDate, base.AddMinutes(-75));
    // As a plain change, 0xFFFFFF would look like -1 with both flags set, so the gap has to be
    // told apart first. It still uses up its interval, and the next change counts from the last
    // known reading: 1005 - 1 = 1004.
    EXPECT_FALSE(reads[2].Valid);
    EXPECT_EQ(reads[2].FullReading, std::nullopt);
    EXPECT_EQ(reads[2].ReadingDate, base.AddMinutes(-60));
    EXPECT_EQ(reads[3].FullReading, 1004u);
    EXPECT_EQ(reads[3].Consumption, -1);
    EXPECT_EQ(reads[4].FullReading, 1006u);
    EXPECT_TRUE(reads[4].Tamper());
    EXPECT_TRUE(reads[4].Leak());
    EXPECT_EQ(reads[4].ReadingDate, base.AddMinutes(-30));

    auto broken = frame;
    broken.back() ^= 1;
    EXPECT_FALSE(VorProfileFrameCodec::CheckCRC(broken));
}

TEST(VorFrames, ProfileReadingsWrapAtTheRollOverBothWays) {
    const DateTime base(2026, 3, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    // 999,998 + 5 = 1,000,003, which less the roll-over leaves 3.
    const auto up = VorProfileFrameCodec::Parse(ProfileFrame(2, 999'998, {0x000005}), 60, base, 1'000'000, 0);
    EXPECT_EQ(up[1].FullReading, 3u);
    // 0x0FFFFE is -2 in 20 bits, so 1 - 2 = -1 wraps to 999,999.
    const auto down = VorProfileFrameCodec::Parse(ProfileFrame(2, 1, {0x0FFFFE}), 60, base, 1'000'000, 0);
    EXPECT_EQ(down[1].FullReading, 999'999u);
    EXPECT_THROW(VorProfileFrameCodec::Parse(ProfileFrame(2, 1, {1}), 60, base, 0, 0), ArgumentOutOfRangeException);

    // Bit 19 alone is the sign: the largest rise, then the largest fall.
    const auto extremes =
        VorProfileFrameCodec::Parse(ProfileFrame(3, 600'000, {0x07FFFF, 0x080000}), 60, base, 2'000'000, 0);
    // The roll-over of 2,000,000 lies above both results, so no wrap can hide a sign error:
    // 600,000 + 524,287 - 524,288 = 599,999.
    ASSERT_EQ(extremes.size(), 3u);
    EXPECT_EQ(extremes[1].Consumption, 524'287);
    EXPECT_EQ(extremes[1].FullReading, 1'124'287u);
    EXPECT_EQ(extremes[2].Consumption, -524'288);
    EXPECT_EQ(extremes[2].FullReading, 599'999u);
}

TEST(VorFrames, ShortOrTruncatedFramesGiveWhatTheyHold) {
    const DateTime base(2026, 3, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    // The CRC, count, starting read and first reading take 9 bytes. With 8 there is no reading to
    // start from, and nothing is thrown.
    EXPECT_TRUE(VorProfileFrameCodec::Parse(Bytes(8, 0), 60, base, 10, 0).empty());
    auto frame = ProfileFrame(3, 7, {1, 1});
    // Of 15 bytes 13 remain: the fixed part, one whole record and one stray byte. Parse returns
    // the two reads present although the count byte still claims three.
    frame.resize(frame.size() - 2);
    EXPECT_EQ(VorProfileFrameCodec::Parse(frame, 60, base, 1000, 0).size(), 2u);
    EXPECT_EQ(VorProfileFrameCodec::FrameLength(Bytes{0, 0, 5}), 0);
    EXPECT_FALSE(VorProfileFrameCodec::CheckCRC(Bytes{0, 0}));
}

TEST(VorFrames, AProfileFrameThatFailsItsCrcIsBadOnlyOnceItIsWhole) {
    const auto good = ProfileFrame(5, 1000, {0x000005});
    Bytes reply{0x78};
    reply.insert(reply.end(), good.begin(), good.end());
    const auto decoded = VorProfileFrameCodec::Decode(0x78, reply);
    ASSERT_TRUE(std::holds_alternative<VorReply>(decoded));
    EXPECT_EQ(std::get<VorReply>(decoded).Consumed, reply.size());

    reply.back() ^= 1;
    // With 12 of the 13 bytes held, the codec asks for the last one; a CRC judged now would
    // condemn a reply still on its way.
    EXPECT_EQ(std::get<NeedMore>(VorProfileFrameCodec::Decode(0x78, std::span(reply).first(reply.size() - 1))),
              NeedMore{1});
    const auto bad = VorProfileFrameCodec::Decode(0x78, reply);
    ASSERT_TRUE(std::holds_alternative<Bad>(bad));
    EXPECT_EQ(std::get<Bad>(bad).Kind, FrameFault::CrcMismatch);
    EXPECT_EQ(std::get<Bad>(VorFixedReplyCodec::Decode(0x78, 0, Bytes{0x4B})).Kind, FrameFault::WrongStartByte);
}

// Runs the readers on an in-memory pair: what a test writes at the far end is what a reader on
// host receives. Timeouts are measured on the manual clock.
class VorReaders : public ::testing::Test {
protected:
    Testing::ManualClock clock;
    Communication::CrossOverRawCommunications host;

    void Send(const Bytes& bytes) { host.CrossCommunications().Write(bytes); }

    template <class F>
    std::string ErrorOf(F&& read) {
        try {
            read();
        } catch (const ReplyException& e) {
            return e.Message();
        }
        return "<none>";
    }
};

TEST_F(VorReaders, FailWithTheVorTextsAfterTheirTwoSeconds) {
    struct Case {
        const char* name;
        bool variable;
        Bytes sent;
        std::string error;
    };
    const std::vector<Case> cases{
        {"silence", false, {}, "Serial port stream ended before a start byte was recieved"},
        {"other bytes", false, {0x00, 0x4B, 0x87}, "Unexpected data stream encountered"},
        {"fixed reply cut short", false, {0x78, 0x01, 0x02}, "Serial port stream ended while reading a reply"},
        {"variable reply cut in its length", true, {0x78, 0xAA}, "Serial port stream ended while reading a reply"},
        {"variable reply cut short",
         true,
         {0x78, 0xAA, 0xBB, 0x04, 0x01},
         "Serial port stream ended while reading a reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.sent);
        const auto start = clock.NowMilliseconds();
        const auto error = c.variable
                               ? ErrorOf([&] { TeskarVorVariableIRResponseReader(host, 0x78, clock).ReadResponse(); })
                               : ErrorOf([&] { TeskarVorIRResponseReader(host, 0x78, 4, clock).ReadResponse(); });
        EXPECT_EQ(error, c.error);
        // This is an upper limit, with room for two waits of two seconds; failing sooner also
        // passes.
        EXPECT_LE(clock.NowMilliseconds() - start, 2 * 2000);
        // Bytes left behind by a failed read would otherwise become input to the next case.
        host.DiscardInput();
    }

    // Stray bytes before the start byte are skipped; the payload follows it.
    Send({0x00, 0x78, 0x01, 0x02, 0x03, 0x04, 0x78});
    EXPECT_EQ(TeskarVorIRResponseReader(host, 0x78, 4, clock).ReadResponse(), (Bytes{0x01, 0x02, 0x03, 0x04}));
}

// A bad frame has to leave the channel whole. Otherwise the next search for a start byte would
// begin inside it and could stop at a 0x78 in its data.
TEST_F(VorReaders, TheSessionHandsTheDownloadABadCrcFrameWholeAndTheNextFrameAfterIt) {
    const auto first = ProfileFrame(10, 1000, {0x000001, 0x000001});
    const auto second = ProfileFrame(7, 1002, {0x000001});
    Bytes stream{0x78};
    stream.insert(stream.end(), first.begin(), first.end());
    // Flipped before the second frame is appended, so it damages the first one's last record. The
    // count byte stays intact and still marks where that frame ends.
    stream.back() ^= 1;
    stream.push_back(0x78);
    stream.insert(stream.end(), second.begin(), second.end());
    Send(stream);

    using Communication::Requests::detail::ReadReceived;
    const auto bad = ReadReceived<VorProfileFrameCodec>(host, 0x78, clock, StartByteSearch);
    ASSERT_TRUE(std::holds_alternative<Communication::Frames::Bad>(bad));
    EXPECT_EQ(std::get<Communication::Frames::Bad>(bad).Kind, FrameFault::CrcMismatch);
    const auto next = ReadReceived<VorProfileFrameCodec>(host, 0x78, clock, StartByteSearch);
    ASSERT_TRUE(std::holds_alternative<VorReplyReader::Frame>(next));
    const auto payload = std::get<VorReplyReader::Frame>(next).Value.Payload;
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), second);
}

TEST_F(VorReaders, AResponseStreamOutlivesTheResponse) {
    // The handler must be in place before GetResponse, because it supplies the reply when the
    // request arrives.
    host.CrossCommunications().AddDataReceived([](Communication::IRawCommunications& device, const auto&) {
        device.Write(Bytes{0x78, 0xA1, 0xA2, 0x05, 0x06});
    });
    TeskarVorIRRequest request(host, 4, clock);
    request.SetMessageType(0x08);
    // No variable keeps the response, so the stream must not depend on it for its bytes. Of the
    // four payload bytes, the first two are left out of the stream.
    const auto stream = request.GetResponse()->GetResponseStream();
    EXPECT_FALSE(stream->CanWrite());
    EXPECT_EQ(stream->Length(), 2);
    EXPECT_EQ(stream->ReadByte(), 0x05);
    EXPECT_EQ(stream->ReadByte(), 0x06);
    EXPECT_EQ(stream->ReadByte(), -1);

    // A reader of another kind gives only a payload; the response is made over it.
    struct Scripted final : Communication::Requests::IResponseReader {
        std::vector<uint8_t> ReadResponse() override { return {0xA1, 0xA2, 0x07}; }
    };
    TeskarVorIRRequest scripted(host, std::make_unique<Scripted>(), clock);
    const auto response = scripted.GetResponse();
    EXPECT_EQ(response->GetResponseStream()->Length(), 1);
    EXPECT_EQ(response->GetResponseStream()->ReadByte(), 0x07);
}

}  // namespace
