// The infrared frame codecs on their own: byte tables for encoding and
// decoding, and decoding fed a byte at a time. The reply captures are
// checked as files (captures/ir_replies).
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using namespace Varnok::Communication::Frames;
using Bytes = std::vector<uint8_t>;

const std::string kWrongStart =
    "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head";

// The frame summed independently of the codec: every byte before the sum.
Bytes WithSum(Bytes frame) {
    // Added up in a wider type and cut to its low byte once, at the end: 4B 02 06 gives 53, while
    // B4 05 22 10 F0 0F adds up to 0x1EA and appends EA. The frame comes in by value, so the
    // caller's bytes stay as they were.
    unsigned sum = 0;
    for (uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(sum));
    return frame;
}

std::string Hex(std::span<const uint8_t> bytes) { return Varnok::ByteArrayExtensions::ToHexString(bytes); }

// One answer of a decoder as a line of text, so tables compare whole answers.
std::string Describe(const Decoded<ShortIRFrame>& decoded) {
    // A decoder answers with one of three alternatives. NeedMore and Bad are ruled out first, so
    // the std::get that follows can count on a frame.
    if (const auto* more = std::get_if<NeedMore>(&decoded)) return "need " + std::to_string(more->Count);
    if (const auto* bad = std::get_if<Bad>(&decoded)) return "bad: " + bad->Reason;
    const auto& frame = std::get<ShortIRFrame>(decoded);
    return "frame type " + Hex(std::span(&frame.Type, 1)) + " body [" + Hex(frame.Body) + "] used " +
           std::to_string(frame.Consumed);
}

std::string Describe(const Decoded<ExtendedIRFrame>& decoded) {
    if (const auto* more = std::get_if<NeedMore>(&decoded)) return "need " + std::to_string(more->Count);
    if (const auto* bad = std::get_if<Bad>(&decoded)) return "bad: " + bad->Reason;
    const auto& frame = std::get<ExtendedIRFrame>(decoded);
    return "frame flags " + Hex(std::span(&frame.Flags, 1)) + " type " + Hex(std::span(&frame.Type, 1)) + " body [" +
           Hex(frame.Body) + "] used " + std::to_string(frame.Consumed);
}

// The two codecs answer with different types, so they can share one conditional expression only
// after both are turned into text. That is what lets one table hold short and extended cases.
std::string Decode(bool extended, uint8_t header, std::span<const uint8_t> bytes) {
    return extended ? Describe(ExtendedIRCodec::Decode(header, bytes)) : Describe(ShortIRCodec::Decode(header, bytes));
}

// The frames show the layout: start byte, length, flags if extended, type, body, sum. The length
// counts everything after itself, sum included: an empty short body gives 2, one extended body
// byte gives 4, stored in two bytes with the low one first.
TEST(IRFrameCodec, EncodesRequestFramesByteForByte) {
    struct Case {
        const char* name;
        bool extended;
        uint8_t header;
        uint8_t flags;
        uint8_t type;
        Bytes body;
        Bytes frame;
    };
    const std::vector<Case> cases{
        {"short, empty body", false, 0x82, 0, 0x11, {}, {0x82, 0x02, 0x11, 0x95}},
        {"extended, one byte", true, 0xB4, 0, 0x01, {0x05}, {0xB4, 0x04, 0x00, 0x00, 0x01, 0x05, 0xBE}},
        // The sum is reduced to its low byte: B4+05+22+10+F0+0F = 0x1EA.
        {"short, sum above 255", false, 0xB4, 0, 0x22, {0x10, 0xF0, 0x0F}, {0xB4, 0x05, 0x22, 0x10, 0xF0, 0x0F, 0xEA}},
        {"extended, flags counted in the sum",
         true,
         0x4B,
         0x80,
         0x02,
         {0x10},
         {0x4B, 0x04, 0x00, 0x80, 0x02, 0x10, 0xE1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.extended ? ExtendedIRCodec::Encode(c.header, c.flags, c.type, c.body)
                             : ShortIRCodec::Encode(c.header, c.type, c.body),
                  c.frame);
    }

    // The largest bodies the length fields count; one more is refused, not wrapped.
    const auto shortFrame = ShortIRCodec::Encode(0x82, 0x11, Bytes(253, 0x01));
    // 253 body bytes plus type and sum make 255, the highest value of the one length byte; with
    // start byte and length the frame has 257. At 254 the length would be 256 and wrap to 0.
    ASSERT_EQ(shortFrame.size(), 257u);
    EXPECT_EQ(shortFrame[1], 0xFF);
    EXPECT_THROW(ShortIRCodec::Encode(0x82, 0x11, Bytes(254, 0x01)), Varnok::InvalidOperationException);
    const auto longFrame = ExtendedIRCodec::Encode(0xB4, 0x00, 0x01, Bytes(300, 0x01));
    // Flags, type, 300 body bytes and sum make 303 = 0x012F, sent as 2F 01; the start byte and two
    // length bytes bring the frame to 306.
    ASSERT_EQ(longFrame.size(), 306u);
    EXPECT_EQ(Bytes(longFrame.begin(), longFrame.begin() + 4), (Bytes{0xB4, 0x2F, 0x01, 0x00}));
    EXPECT_EQ(longFrame, WithSum(Bytes(longFrame.begin(), longFrame.end() - 1)));
    // 65533 body bytes plus flags, type and sum make 65536, one more than two length bytes can
    // hold.
    EXPECT_THROW(ExtendedIRCodec::Encode(0xB4, 0x00, 0x01, Bytes(0xFFFF - 2, 0x00)), Varnok::InvalidOperationException);
}

TEST(IRFrameCodec, DecodesRepliesAndSaysWhatIsMissingOrWrong) {
    struct Case {
        const char* name;
        bool extended;
        Bytes bytes;
        std::string answer;
    };
    // A "need" answer counts the bytes still missing, not the total: in 4B 05 00 00 02 the length
    // announces 5, two are there, so 3 are needed. Until the length is complete, the count covers
    // just the rest of start byte and length.
    const std::vector<Case> cases{
        {"short", false, {0x4B, 0x04, 0x02, 0xAA, 0xBB, 0xB6}, "frame type 02 body [AA BB] used 6"},
        {"short, empty body", false, {0x4B, 0x02, 0x06, 0x53}, "frame type 06 body [] used 4"},
        {"short, bytes after the frame are left",
         false,
         {0x4B, 0x02, 0x06, 0x53, 0x4B},
         "frame type 06 body [] used 4"},
        {"extended", true, {0x4B, 0x04, 0x00, 0x00, 0x02, 0xAA, 0xFB}, "frame flags 00 type 02 body [AA] used 7"},
        {"nothing yet", false, {}, "need 2"},
        {"extended, nothing yet", true, {}, "need 3"},
        {"extended, low length byte", true, {0x4B, 0x05}, "need 1"},
        {"short, length only", false, {0x4B, 0x04}, "need 4"},
        {"extended, part of the payload", true, {0x4B, 0x05, 0x00, 0x00, 0x02}, "need 3"},
        {"not the start byte", false, {0x28, 0x02, 0x06, 0x30}, "bad: " + kWrongStart},
        // 4B + 04 + F0*3 = 0x31F: the whole sum, not its low byte.
        {"checksum",
         false,
         {0x4B, 0x04, 0xF0, 0xF0, 0xF0, 0x20},
         "bad: Checksum Mismatch (Calculated = 799, Received = 32)"},
        // 4B + 04 + 00 + 00 + F0*2 = 0x22F.
        {"extended checksum",
         true,
         {0x4B, 0x04, 0x00, 0x00, 0xF0, 0xF0, 0x2E},
         "bad: Checksum Mismatch (Calculated = 559, Received = 46)"},
        {"no room for type and checksum", false, {0x4B, 0x01, 0x4C}, "bad: Invalid IR reply length 1"},
        {"short, no length at all", false, {0x4B, 0x00}, "bad: Invalid IR reply length 0"},
        {"extended, no room for flags, type and checksum",
         true,
         {0x4B, 0x02, 0x00, 0x00, 0x01},
         "bad: Invalid extended IR reply length 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.extended, 0x4B, c.bytes), c.answer);
    }
}

TEST(IRFrameCodec, FaultsAreToldApartByTheirKind) {
    struct Case {
        bool extended;
        Bytes bytes;
        FrameFault kind;
    };
    // Start byte and length are judged as soon as they are there: a lone 28 is already wrong, and
    // 4B 02 00 is refused without waiting for its payload, since an extended length must be at
    // least 3.
    const std::vector<Case> cases{
        {false, {0x28, 0x02, 0x06, 0x30}, FrameFault::WrongStartByte},
        {true, {0x28}, FrameFault::WrongStartByte},
        {false, {0x4B, 0x01, 0x4C}, FrameFault::ImpossibleLength},
        {true, {0x4B, 0x02, 0x00}, FrameFault::ImpossibleLength},
        {false, {0x4B, 0x04, 0xF0, 0xF0, 0xF0, 0x20}, FrameFault::ChecksumMismatch},
        {true, {0x4B, 0x04, 0x00, 0x00, 0xF0, 0xF0, 0x2E}, FrameFault::ChecksumMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Decode(c.extended, 0x4B, c.bytes));
        // std::get throws when the answer is not Bad, which fails the test before a kind is
        // compared.
        const auto bad = c.extended ? std::get<Bad>(ExtendedIRCodec::Decode(0x4B, c.bytes))
                                    : std::get<Bad>(ShortIRCodec::Decode(0x4B, c.bytes));
        EXPECT_EQ(bad.Kind, c.kind);
    }
}

TEST(IRFrameCodec, TheHighLengthByteOfALongExtendedReplyIsInItsChecksum) {
    // L = 0x0103: a sum that left out the high length byte would be one short.
    Bytes body(256);
    // Multiples of 7 cut to a byte run through all 256 values once, so a shifted or swapped body
    // byte would show in the comparison.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
    // 0x0103 is 259: flags, type, 256 body bytes and sum. With the three bytes before them the
    // frame is 262 long, the count expected as consumed.
    Bytes frame{0x4B, 0x03, 0x01, 0x00, 0x10};
    frame.insert(frame.end(), body.begin(), body.end());
    const Bytes good = WithSum(frame);
    const auto decoded = ExtendedIRCodec::Decode(0x4B, good);
    ASSERT_TRUE(std::holds_alternative<ExtendedIRFrame>(decoded)) << Describe(decoded);
    EXPECT_EQ(Bytes(std::get<ExtendedIRFrame>(decoded).Body.begin(), std::get<ExtendedIRFrame>(decoded).Body.end()),
              body);
    EXPECT_EQ(std::get<ExtendedIRFrame>(decoded).Consumed, 262u);
    EXPECT_EQ(ExtendedIRCodec::Encode(0x4B, 0x00, 0x10, body), good);

    Bytes withoutHigh = good;
    // The high length byte is 01, so leaving it out of the sum lowers the last byte by one; the
    // cast keeps that right even for 00, which turns to FF.
    withoutHigh.back() = static_cast<uint8_t>(withoutHigh.back() - 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < good.size(); ++i) sum += good[i];
    EXPECT_EQ(Describe(ExtendedIRCodec::Decode(0x4B, withoutHigh)),
              "bad: Checksum Mismatch (Calculated = " + std::to_string(sum) +
                  ", Received = " + std::to_string(withoutHigh.back()) + ")");
}

TEST(IRFrameCodec, FedAsItAsksItEndsWhereTheWholeInputEnds) {
    // Whatever the frame, feeding exactly what NeedMore asks for reaches the
    // answer the whole bytes give, without asking past the frame's end.
    const std::vector<std::pair<bool, Bytes>> inputs{
        {false, ShortIRCodec::Encode(0x4B, 0x31, Bytes{0x01, 0x02, 0x03})},
        {true, ExtendedIRCodec::Encode(0x4B, 0x80, 0x02, Bytes(300, 0x5A))},
        {false, {0x4B, 0x04, 0xF0, 0xF0, 0xF0, 0x20}},
        {true, {0x4B, 0x01, 0x00}},
    };
    for (const auto& [extended, bytes] : inputs) {
        SCOPED_TRACE(Hex(bytes).substr(0, 30));
        const std::string whole = Decode(extended, 0x4B, bytes);
        std::size_t have = 0;
        std::string answer;
        for (;;) {
            // The prefix must lie inside the input, since first() beyond the end is undefined; the
            // ASSERT_LE below checks that before the next round. For the 300-byte body the rounds
            // see 0, 3 and 306 bytes.
            answer = Decode(extended, 0x4B, std::span(bytes).first(have));
            if (answer.rfind("need ", 0) != 0) break;
            have += std::stoul(answer.substr(5));
            ASSERT_LE(have, bytes.size()) << "asked for more than the frame";
        }
        EXPECT_EQ(answer, whole);
    }
}

}  // namespace
