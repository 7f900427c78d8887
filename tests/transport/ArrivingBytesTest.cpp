// A reply read from a channel's arrival events: reads wait on the clock for at
// most their window, and the serial channel delivers to it even inside the
// exchange that holds its lock.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "FakeSerialPort.hpp"
#include "core/Exceptions.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/ArrivingBytes.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/IRReplyReading.hpp"
#include "transport/RawSerialPortCommunications.hpp"

namespace Varnok::Testing {
namespace {

using Communication::ArrivingBytes;
using Communication::CrossOverRawCommunications;
using Bytes = std::vector<uint8_t>;

constexpr Services::Milliseconds Window{2000};

class ArrivingBytesOnThePair : public ::testing::Test {
protected:
    std::int64_t Elapsed() const { return clock.NowMilliseconds() - start; }

    ManualClock clock;
    const std::int64_t start = clock.NowMilliseconds();
    CrossOverRawCommunications channel;
    CrossOverRawCommunications& device = channel.CrossCommunications();
};

TEST_F(ArrivingBytesOnThePair, ReadsWaitAtMostTheirWindowOnTheClock) {
    ArrivingBytes arriving(channel, clock, Window);
    EXPECT_THROW(arriving.ReadByte(), TimeoutException);
    EXPECT_EQ(Elapsed(), Window.count());
    std::array<uint8_t, 4> buffer{};
    EXPECT_THROW(arriving.Read(buffer, 0, buffer.size()), TimeoutException);
    EXPECT_EQ(Elapsed(), 2 * Window.count());
    EXPECT_EQ(arriving.Next(Services::Milliseconds(300)), std::nullopt);
    EXPECT_FALSE(arriving.WaitForBytes(Services::Milliseconds(200)));
    EXPECT_EQ(Elapsed(), 2 * Window.count() + 500);
    // Nothing to wait for.
    EXPECT_EQ(arriving.Read(buffer, 0, 0), 0);
    EXPECT_THROW(arriving.Read(buffer, 3, 2), ArgumentException);
    EXPECT_EQ(Elapsed(), 2 * Window.count() + 500);
}

// Each read after stray bytes waits only what is left of the search, so the
// search ends at its window with what it heard (not a window after them).
TEST_F(ArrivingBytesOnThePair, AStartByteSearchEndsAtItsWindowAfterStrayBytes) {
    namespace Search = Communication::Requests::detail;
    ArrivingBytes arriving(channel, clock, Window);
    device.Write(Bytes{0x11, 0x22});
    clock.Advance(500);
    EXPECT_EQ(Search::SearchStartByte(arriving, 0x78, clock, Window), Search::StartByteSearch::OtherBytes);
    EXPECT_EQ(Elapsed(), 500 + Window.count());

    // Silence alone ends at the window too, and a wait beyond the window
    // is the window's time-out, as a port's read would be.
    EXPECT_EQ(Search::SearchStartByte(arriving, 0x78, clock, Window - Services::Milliseconds(1)),
              Search::StartByteSearch::Silence);
    EXPECT_EQ(Elapsed(), 500 + 2 * Window.count() - 1);
    EXPECT_THROW(arriving.ReadByteWithin(Window + Services::Milliseconds(1)), TimeoutException);
}

TEST_F(ArrivingBytesOnThePair, PresentsWhatArrivesAndPassesTheRestToTheChannel) {
    ArrivingBytes arriving(channel, clock, Window);
    EXPECT_EQ(&arriving.Locker(), &channel.Locker());
    EXPECT_EQ(arriving.Address(), channel.Address());
    const Bytes request{0x87, 0x01};
    arriving.Write(request);
    std::array<uint8_t, 2> sent{};
    ASSERT_EQ(device.Read(sent, 0, sent.size()), 2);
    EXPECT_EQ(Bytes(sent.begin(), sent.end()), request);

    device.Write(Bytes{0x78, 0x01, 0x02, 0x03});
    EXPECT_TRUE(arriving.WaitForBytes(Window));
    EXPECT_EQ(arriving.ReadByte(), 0x78);
    EXPECT_EQ(arriving.Next(Window), 0x01);
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(arriving.Read(buffer, 1, 7), 2);
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_EQ(buffer[2], 0x03);
    EXPECT_EQ(Elapsed(), 0);

    // A late answer is dropped before the next request.
    device.Write(Bytes{0x55});
    arriving.DiscardInput();
    EXPECT_FALSE(arriving.WaitForBytes(Services::Milliseconds(0)));
}

TEST_F(ArrivingBytesOnThePair, ListensOnlyForItsLifetime) {
    {
        ArrivingBytes arriving(channel, clock, Window);
        device.Write(Bytes{0x01});
    }
    device.Write(Bytes{0x02});
    // The channel keeps what came after, for its own reads.
    EXPECT_EQ(channel.ReadByte(), 0x02);
    EXPECT_EQ(channel.ReadByte(), -1);
}

TEST(ArrivingBytesOnTheSerialChannel, TheExchangeThatHoldsTheLockStillGetsItsReply) {
    ManualClock clock;
    clock.SetRealGrace(Testing::PeerDeadline);  // the drain runs on the port's event thread
    auto port = std::make_shared<FakeSerialPort>("COM3", clock);
    Ostrel::Communication::RawSerialPortCommunications raw(port, false, 1, clock);
    std::thread eventThread;
    {
        std::lock_guard<Varnok::Locker> exchange(raw.Locker());
        ArrivingBytes arriving(raw, clock, Window);
        port->QueueInput({0x78, 0x00});
        eventThread = std::thread([&] { port->RaiseDataReceived(); });
        EXPECT_EQ(arriving.ReadByte(), 0x78);
        EXPECT_EQ(arriving.ReadByte(), 0x00);
    }
    eventThread.join();
    EXPECT_FALSE(port->HasDataReceivedHandler());
}

}  // namespace
}  // namespace Varnok::Testing
