// The rest of a reply must arrive within its time-out, also on a carrier
// whose reads wait and then bring a byte each.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "sim/transport/TricklingLine.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/IRReplyReading.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Testing {
namespace {

using Communication::DataReceivedHandler;
using Communication::EventToken;
using Communication::RedactedRange;

// Every read waits `pause` on the clock (as a port's read time-out would)
// and then hands over one byte.
class TricklingChannel final : public Communication::IRawCommunications {
public:
    TricklingChannel(ManualClock& clock, std::int64_t pause) : clock_(clock), pause_(pause) {}

    std::string Address() const override { return "trickle"; }
    Varnok::Locker& Locker() override { return locker_; }
    // The clock moves before the byte is handed over, so a caller that checks its deadline only
    // between reads can overshoot it by up to one pause.
    int32_t ReadByte() override {
        clock_.Advance(pause_);
        ++reads;
        return 0x5A;
    }
    // However large `count` is, one call brings one byte, so a caller that needs more has to loop.
    // A zero count costs no clock time and is not counted in `reads`.
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override {
        if (count == 0) return 0;
        buffer[offset] = static_cast<uint8_t>(ReadByte());
        return 1;
    }
    void Write(std::span<const uint8_t>, std::span<const RedactedRange>) override {}
    EventToken AddDataReceived(DataReceivedHandler) override { return 0; }
    void RemoveDataReceived(EventToken) override {}
    EventToken AddConnectionClosed(Communication::ConnectionClosedHandler) override { return 0; }
    void RemoveConnectionClosed(EventToken) override {}
    void Dispose() override {}

    int reads = 0;

private:
    ManualClock& clock_;
    std::int64_t pause_;
    Varnok::Locker locker_;
};

// The first read ends at 14,900, still inside the 15,000 allowed, so a second one starts and ends
// at 29,800. The deadline has then passed and the third read must not start: two reads, and less
// than 30,000 gone.
TEST(ReadExactly, GivesUpAtItsTimeOutWhenBytesTrickleIn) {
    namespace Reading = Communication::Requests::detail;
    ManualClock clock;
    const std::int64_t start = clock.NowMilliseconds();
    TricklingChannel channel(clock, 14'900);
    std::vector<uint8_t> bytes{0xA5};
    EXPECT_FALSE(Reading::ReadExactly(channel, bytes, 240, clock, Services::Milliseconds(15'000)));
    EXPECT_EQ(channel.reads, 2);
    EXPECT_LT(clock.NowMilliseconds() - start, 30'000);

    // Bytes that come in time are all read, the last one at the deadline too.
    TricklingChannel steady(clock, 100);
    // The count is the number of bytes to append, not the final size: ten reads after the 0xA5
    // already present give eleven bytes. Ten pauses of 100 end exactly at 1000, so a deadline that
    // is just reached still counts as in time.
    std::vector<uint8_t> reply{0xA5};
    EXPECT_TRUE(Reading::ReadExactly(steady, reply, 10, clock, Services::Milliseconds(1000)));
    std::vector<uint8_t> expected(11, 0x5A);
    expected[0] = 0xA5;
    EXPECT_EQ(reply, expected);
}

// The error tells how far the reply came: TimeoutException when no start byte was found in the
// window, ReplyException when a frame began but did not finish. At 150 a byte the 20 body bytes
// alone need 3000, more than the window of 2000, while at 2500 even the first byte is too late.
TEST(ReadFrame, ARepliesRestIsRefusedAtItsWindowHoweverSlowlyItTrickles) {
    namespace Reading = Communication::Requests::detail;
    using Codec = Communication::Frames::ShortIRCodec;
    constexpr Services::Milliseconds Window{2000};
    const std::vector<uint8_t> body(20, 0x33);
    const auto frame = Codec::Encode(0x4B, 0x05, body);
    enum class Outcome { Whole, Refused, Silence };
    struct Case {
        const char* name;
        std::int64_t perByte;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"well inside the window", 50, Outcome::Whole},
        {"the rest a little too slow", 150, Outcome::Refused},
        {"a byte almost a window apart", 1500, Outcome::Refused},
        {"the start byte after the search", 2500, Outcome::Silence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        const auto started = clock.Now();
        // Line and clock are new for each case, so elapsed time starts from zero and no bytes are
        // left over from the case before.
        TricklingLine line(clock, frame, Services::Milliseconds(c.perByte));
        switch (c.outcome) {
            case Outcome::Whole:
                EXPECT_EQ(Reading::ReadFrame<Codec>(line, 0x4B, clock, Window).Value.Body.size(), body.size());
                break;
            case Outcome::Refused:
                EXPECT_THROW(Reading::ReadFrame<Codec>(line, 0x4B, clock, Window), ReplyException);
                // The window starts at the start byte and holds every read after it.
                EXPECT_LE(clock.Now() - started, Services::Milliseconds(c.perByte) + Window);
                break;
            case Outcome::Silence:
                EXPECT_THROW(Reading::ReadFrame<Codec>(line, 0x4B, clock, Window), TimeoutException);
                EXPECT_LE(clock.Now() - started, Window);
                break;
        }
    }
}

}  // namespace
}  // namespace Varnok::Testing
