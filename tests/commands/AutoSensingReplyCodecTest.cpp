// The answer to the auto-sensing burst, decoded without a channel, and the
// wake-up reading it from the arrival events.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/wakeup/AutoSensingReplyCodec.hpp"
#include "commands/wakeup/AutoSensingWakeupSender.hpp"
#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/IRResponse.hpp"

namespace Varnok::Testing {
namespace {

using Communication::Frames::Bad;
using Communication::Frames::NeedMore;
using Ostrel::Commands::AutoSensingReply;
using Ostrel::Commands::AutoSensingReplyCodec;
using Ostrel::Commands::AutoSensingWakeupSender;
using Bytes = std::vector<uint8_t>;

// A table of byte strings runs through the codec, each with either the reply it must give or the
// reason it must be refused, and encoding is checked against the same bytes. The fixture then puts
// encoded or broken replies on a fake channel and runs the wake-up sender over it, so decoded
// content is seen as a response object and decoding failures as exceptions. A responder has to be
// set before the wake-up is run.
struct Expected {
    uint8_t length;
    std::optional<uint8_t> high;
    Bytes data;
};

TEST(AutoSensingReplyCodec, DecodesTheRepliesOfEachFamilyAndRefusesTheRest) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::variant<Expected, std::string_view> answer;
    };
    // The length counts the data and its checksum, and the checksum is the low byte of the sum
    // from the start byte on: 0x4B + 0x03 + 0x00 + 0x21 = 0x6F. Of the lengths here only 4 is
    // followed by a high length byte; 3 and 5 go straight to the data.
    const std::vector<Case> cases{
        {"Zel", {0x4B, 0x03, 0x00, 0x21, 0x6F}, Expected{3, std::nullopt, {0x00, 0x21, 0x6F}}},
        {"newer platform", {0x4B, 0x04, 0x00, 0x00, 0x02, 0x05, 0x56}, Expected{4, 0x00, {0x00, 0x02, 0x05, 0x56}}},
        {"extended Zel", {0x4B, 0x04, 0x00, 0x00, 0x02, 0x04, 0x55}, Expected{4, 0x00, {0x00, 0x02, 0x04, 0x55}}},
        // The high length byte is left out of the sum, whatever it holds.
        {"high byte not summed",
         {0x4B, 0x04, 0x7F, 0x00, 0x02, 0x05, 0x56},
         Expected{4, 0x7F, {0x00, 0x02, 0x05, 0x56}}},
        {"longer extended",
         {0x4B, 0x05, 0x00, 0x02, 0x05, 0x01, 0x58},
         Expected{5, std::nullopt, {0x00, 0x02, 0x05, 0x01, 0x58}}},
        {"bytes after the reply", {0x4B, 0x03, 0x00, 0x21, 0x6F, 0x99}, Expected{3, std::nullopt, {0x00, 0x21, 0x6F}}},
        {"bad checksum", {0x4B, 0x03, 0x00, 0x21, 0x70}, AutoSensingReplyCodec::ChecksumMismatch},
        {"length 0", {0x4B, 0x00}, AutoSensingReplyCodec::NoChecksumByte},
        {"another start byte", {0x28, 0x03, 0x00, 0x21, 0x6F}, AutoSensingReplyCodec::UnexpectedData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = AutoSensingReplyCodec::Decode(c.bytes);
        // The variant in the table picks the branch, so a refused case needs no expected data and
        // a decoded one no reason.
        if (const auto* expected = std::get_if<Expected>(&c.answer)) {
            const auto* reply = std::get_if<AutoSensingReply>(&decoded);
            ASSERT_NE(reply, nullptr);
            EXPECT_EQ(reply->Length, expected->length);
            EXPECT_EQ(reply->HighLength, expected->high);
            EXPECT_EQ(Bytes(reply->Data.begin(), reply->Data.end()), expected->data);
            // Start and length take two bytes, the high length byte a third. Length 4 gives 3 + 4
            // = 7 and length 3 gives 2 + 3 = 5, which leaves a trailing 0x99 unconsumed.
            EXPECT_EQ(reply->Consumed, (expected->high ? 3u : 2u) + expected->length);
            // Every prefix asks for exactly what is still missing.
            for (std::size_t n = 0; n < reply->Consumed; ++n) {
                const auto part = AutoSensingReplyCodec::Decode(std::span(c.bytes).first(n));
                const auto* more = std::get_if<NeedMore>(&part);
                ASSERT_NE(more, nullptr) << n;
                // A caller that reads the requested count must not run past the reply. The bound
                // is an upper one, because the full size is not known until the length byte is
                // there.
                EXPECT_LE(n + more->Count, reply->Consumed) << n;
            }
        } else {
            const auto* bad = std::get_if<Bad>(&decoded);
            ASSERT_NE(bad, nullptr);
            EXPECT_EQ(bad->Reason, std::get<std::string_view>(c.answer));
        }
    }
}

TEST(AutoSensingReplyCodec, EncodesWhatItDecodes) {
    // The encoder adds the checksum to the length, so two content bytes give length 3.
    EXPECT_EQ(AutoSensingReplyCodec::Encode(Bytes{0x00, 0x21}), (Bytes{0x4B, 0x03, 0x00, 0x21, 0x6F}));
    // Three content bytes give length 4, the form with a high length byte, which is 0 unless the
    // caller passes one.
    EXPECT_EQ(AutoSensingReplyCodec::Encode(Bytes{0x00, 0x02, 0x05}),
              (Bytes{0x4B, 0x04, 0x00, 0x00, 0x02, 0x05, 0x56}));
    EXPECT_EQ(AutoSensingReplyCodec::Encode(Bytes{0x00, 0x02, 0x05}, 0x7F),
              (Bytes{0x4B, 0x04, 0x7F, 0x00, 0x02, 0x05, 0x56}));
    // The limit itself is still accepted; one byte more is refused.
    EXPECT_NO_THROW(AutoSensingReplyCodec::Encode(Bytes(AutoSensingReplyCodec::MaxContentLength, 0x01)));
    EXPECT_THROW(AutoSensingReplyCodec::Encode(Bytes(AutoSensingReplyCodec::MaxContentLength + 1, 0x01)),
                 InvalidOperationException);
}

// The wake-up over a scripted channel that answers its burst through the arrival events.
class AutoSensingWakeup : public ::testing::Test {
protected:
    // The lambda holds its own copy of the reply, since the channel calls it after this method has
    // returned. What was written is ignored.
    void AnswerWith(Bytes reply) {
        channel.SetResponder([reply](std::span<const uint8_t>) { return reply; });
    }
    // Gives the code of a forwarded error, an empty text if it carries none, and "none" if nothing
    // was thrown, whatever Wakeup returned. Other exception types pass through, so tests for those
    // call Wakeup directly.
    std::string Code() {
        try {
            sender.Wakeup(channel);
        } catch (const Ostrel::Domain::Communication::ForwardErrorException& e) {
            return e.Error.Code.value_or("");
        }
        return "none";
    }

    // Declared before the sender, which is constructed from it; members are built in this order.
    ManualClock clock;
    FakeChannel channel;
    AutoSensingWakeupSender sender{clock};
};

TEST_F(AutoSensingWakeup, TheReplyBecomesAShortOrAnExtendedResponse) {
    AnswerWith(AutoSensingReplyCodec::Encode(Bytes{0x00, 0x21}));
    ASSERT_TRUE(sender.Wakeup(channel));
    const auto* zel = dynamic_cast<const Communication::Requests::IRResponse*>(sender.Response().get());
    ASSERT_NE(zel, nullptr);
    // For the short form the first content byte is the message type and the stream starts at the
    // second.
    EXPECT_EQ(zel->MessageType(), 0x00);
    EXPECT_EQ(zel->GetResponseStream()->ReadByte(), 0x21);

    AnswerWith(AutoSensingReplyCodec::Encode(Bytes{0x00, 0x02, 0x05}, 0x7F));
    ASSERT_TRUE(sender.Wakeup(channel));
    const auto* newer = dynamic_cast<const Communication::Requests::ExtendedIRResponse*>(sender.Response().get());
    ASSERT_NE(newer, nullptr);
    // In the extended form the type is the second content byte, so the stream starts at the third.
    // The 0x7F in the high length byte changes none of this.
    EXPECT_EQ(newer->MessageType(), 0x02);
    EXPECT_EQ(newer->GetResponseStream()->ReadByte(), 0x05);
    // Every byte came from the arrivals.
    EXPECT_EQ(channel.PendingReadCount(), 0u);
}

TEST_F(AutoSensingWakeup, FailuresKeepTheirCodes) {
    AnswerWith({0x4B, 0x03, 0x00, 0x21, 0x70});
    EXPECT_EQ(Code(), "DI-106");
    // A failed wake-up leaves no response behind that a caller could take for an answer.
    EXPECT_EQ(sender.Response(), nullptr);
    AnswerWith({0x11, 0x22, 0x33});
    EXPECT_EQ(Code(), "DI-104");
    AnswerWith({0x4B, 0x00});
    EXPECT_THROW(sender.Wakeup(channel), Exception);
    // Length 3 promises five bytes in all and only three arrive, so the sender waits for the rest
    // until it times out.
    AnswerWith({0x4B, 0x03, 0x00});
    EXPECT_THROW(sender.Wakeup(channel), TimeoutException);
}

}  // namespace
}  // namespace Varnok::Testing
