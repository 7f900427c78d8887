// The simulators' line: the paced schedule of a half-duplex serial line, the
// carrier serving a pty through it, and the count of wake-up bursts.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>
#include "core/io/FileDescriptor.hpp"

#include "sim/core/Pty.hpp"
#include "sim/transport/PacedLine.hpp"
#include "sim/transport/SimulatedCarrier.hpp"
#include "sim/transport/WakeupBurstCounter.hpp"
#include "support/core/PeerDeadline.hpp"

namespace {

using Varnok::Testing::PacedLine;
using Varnok::Testing::Pty;
using Varnok::Testing::SimulatedCarrier;
using Varnok::Testing::WakeupBurstCounter;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const PacedLine::Time T0 = PacedLine::Time{} + 1h;

Bytes Burst(std::size_t zeros, uint8_t end) {
    Bytes burst(zeros, 0x00);
    burst.push_back(end);
    return burst;
}

TEST(PacedLine, EachByteTakesTenBitTimesAndTheLineIsSharedBothWays) {
    PacedLine line(9600);
    const auto byte = line.ByteTime();
    EXPECT_EQ(byte, std::chrono::nanoseconds(1041666));
    EXPECT_FALSE(line.NextArrival());

    line.FromHost(Bytes{1, 2, 3}, T0);
    // A reply that starts while the host is still sending waits for the line.
    line.FromDevice(Bytes{9}, T0 + byte);
    EXPECT_EQ(line.NextArrival(), T0 + byte);
    EXPECT_TRUE(line.ArrivedAtDevice(T0 + byte - 1ns).empty());
    EXPECT_EQ(line.ArrivedAtDevice(T0 + byte), Bytes{1});
    EXPECT_EQ(line.ArrivedAtDevice(T0 + 3 * byte), (Bytes{2, 3}));
    EXPECT_TRUE(line.ArrivedAtHost(T0 + 4 * byte - 1ns).empty());
    EXPECT_EQ(line.NextArrival(), T0 + 4 * byte);
    EXPECT_EQ(line.ArrivedAtHost(T0 + 4 * byte), Bytes{9});
    EXPECT_FALSE(line.NextArrival());

    // An idle line carries the next byte from when it is written.
    line.FromHost(Bytes{4}, T0 + 1s);
    EXPECT_EQ(line.NextArrival(), T0 + 1s + byte);
    // Late readers get everything due, in order.
    line.FromDevice(Bytes{5, 6}, T0 + 1s);
    EXPECT_TRUE(line.ArrivedAtHost(T0 + 2 * byte).empty());
    EXPECT_EQ(line.ArrivedAtDevice(T0 + 2s), Bytes{4});
    EXPECT_EQ(line.ArrivedAtHost(T0 + 2s), (Bytes{5, 6}));
}

TEST(PacedLine, AWakeUpBurstTakesItsWireTime) {
    PacedLine line(9600);
    line.FromHost(Burst(1000, 0x95), T0);
    EXPECT_EQ(line.ArrivedAtDevice(T0 + 1s).size(), 960u);
    EXPECT_EQ(line.ArrivedAtDevice(T0 + 1001 * line.ByteTime() - 1ns), Bytes(40, 0x00));
    EXPECT_EQ(line.ArrivedAtDevice(T0 + 1043ms), Bytes{0x95});
    EXPECT_THROW(PacedLine(0), std::invalid_argument);
}

// The host end of the pty, raw, as the serial channel sets it.
class HostEnd {
public:
    explicit HostEnd(const Pty& pty) : fd_(::open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios raw{};
        ::tcgetattr(fd_.Get(), &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd_.Get(), TCSANOW, &raw);
    }
    bool Opened() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }
    void Write(const Bytes& bytes) { ASSERT_EQ(::write(fd_.Get(), bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Up to `count` bytes; the bound is for a broken test only.
    Bytes Read(std::size_t count) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + Varnok::Testing::PeerDeadline;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd in{fd_.Get(), POLLIN, 0};
            if (::poll(&in, 1, 50) <= 0) continue;
            uint8_t chunk[256];
            const ssize_t n = ::read(fd_.Get(), chunk, sizeof chunk);
            if (n > 0) got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

private:
    Varnok::IO::FileDescriptor fd_;
};

// The schedule's timing is checked above; here only that the paced carrier
// passes every byte both ways, in order, and the device's own sends too.
TEST(PacedCarrier, CarriesRequestsAndRepliesOverThePty) {
    Pty pty;
    HostEnd host(pty);
    ASSERT_TRUE(host.Opened());
    Bytes heard;
    SimulatedCarrier carrier([&heard](std::span<const uint8_t> bytes) {
        heard.insert(heard.end(), bytes.begin(), bytes.end());
        Bytes reply;
        for (const uint8_t b : bytes) reply.push_back(static_cast<uint8_t>(b + 1));
        return reply;
    });
    carrier.Serve(pty, 1000000);

    Bytes request;
    for (int i = 0; i < 300; ++i) request.push_back(static_cast<uint8_t>(i * 7));
    host.Write(request);
    Bytes expected;
    for (const uint8_t b : request) expected.push_back(static_cast<uint8_t>(b + 1));
    EXPECT_EQ(host.Read(expected.size()), expected);
    carrier.Send(Bytes{0x42, 0x43});
    EXPECT_EQ(host.Read(2), (Bytes{0x42, 0x43}));
    carrier.Detach();
    EXPECT_EQ(heard, request);
}

// A simulator used by one host after another: each hangs up, and the line
// goes on sending (a transceiver's broadcasts) while nobody is on it. The
// carrier waits for the next peer without spinning, loses what it sent to
// nobody, serves the next peer and detaches at once.
TEST(SimulatedCarrier, WaitsForTheNextPeerWithoutSpinningAndDetachesAtOnce) {
    constexpr int Peers = 12;
    struct Line {
        std::uint32_t baud;
        std::size_t lost;     // bytes sent to nobody after each hang-up
        std::size_t perPeer;  // the carrier's wake-ups a peer may cost
    };
    // Unpaced, the bytes to nobody overfill the terminal's buffer; paced, each
    // byte may cost a wake-up as it crosses the line.
    for (const auto& line : {Line{0, 65536, 12}, Line{1000000, 64, 12 + 64}}) {
        const auto baud = line.baud;
        SCOPED_TRACE(baud);
        Pty pty;
        SimulatedCarrier carrier([](std::span<const uint8_t> bytes) {
            Bytes reply;
            for (const uint8_t b : bytes) reply.push_back(static_cast<uint8_t>(b + 1));
            return reply;
        });
        carrier.Serve(pty, baud);
        const Bytes toNobody(line.lost, 0x5A);
        std::vector<std::size_t> wakeups;
        auto peers = std::async(std::launch::async, [&] {
            for (int peer = 0; peer < Peers; ++peer) {
                {
                    HostEnd host(pty);
                    ::tcflush(host.Fd(), TCIFLUSH);
                    const Bytes asked{static_cast<uint8_t>(peer)};
                    host.Write(asked);
                    // A paced line may still carry the end of what went to nobody.
                    Bytes got = host.Read(1);
                    while (!got.empty() && got.front() == 0x5A) {
                        got.erase(got.begin());
                        if (got.empty()) got = host.Read(1);
                    }
                    EXPECT_EQ(got, Bytes{static_cast<uint8_t>(peer + 1)}) << peer;
                }
                // Hung up: what the device sends now reaches nobody.
                carrier.Send(toNobody);
                wakeups.push_back(pty.Wakeups());
            }
        });
        // The bound is for a line that spins on a full buffer without a peer.
        if (peers.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "the line never gave up what it sent to nobody";
            pty.CloseMaster();
        }
        peers.get();
        // Each peer costs the carrier a few wake-ups (its open, its bytes, its
        // hang-up, the bytes lost), however long it took.
        ASSERT_EQ(wakeups.size(), std::size_t{Peers});
        EXPECT_LE(wakeups.back(), line.perPeer * Peers);
        carrier.Detach();
    }
}

struct BurstCase {
    const char* name;
    std::vector<Bytes> pieces;
    std::size_t bursts;
};

TEST(WakeupBurstCounter, CountsRunsOfAtLeast200ZerosEndedByAnotherByte) {
    Bytes frame{0x82, 0x04, 0x00, 0x00, 0x00, 0x86};
    Bytes zeros(600, 0x00);
    const std::vector<BurstCase> cases{
        {"the auto-sensing burst", {Burst(1000, 0x95)}, 1},
        {"the Vor burst", {Burst(240, 0x87)}, 1},
        {"the register's burst", {Burst(1000, 0x72)}, 1},
        {"100 zeros", {Burst(100, 0x95)}, 0},
        {"199 zeros", {Burst(199, 0x95)}, 0},
        {"exactly 200 zeros", {Burst(200, 0x95)}, 1},
        {"zeros not ended yet", {zeros}, 0},
        {"a burst in pieces", {zeros, zeros, Bytes{0x00}, Bytes{0x87}}, 1},
        {"zeros inside frames", {frame, frame, frame}, 0},
        {"two bursts with a frame between", {Burst(1000, 0x95), frame, Burst(1000, 0x95)}, 2},
    };
    for (const auto& c : cases) {
        WakeupBurstCounter counter;
        for (const auto& piece : c.pieces) counter.Count(piece);
        EXPECT_EQ(counter.Bursts(), c.bursts) << c.name;
    }
}

TEST(WakeupBurstCounter, TalliesTheBurstsOfEachFamilyByTheirEndByte) {
    WakeupBurstCounter counter;
    EXPECT_EQ(counter.Describe(), "");
    for (const auto& burst : {Burst(1000, 0x95), Burst(240, 0x87), Burst(1000, 0x72), Burst(1000, 0x72)})
        counter.Count(burst);
    EXPECT_EQ(counter.Bursts(), 4u);
    EXPECT_EQ(counter.EndingWith(0x72).Bursts, 2u);
    EXPECT_EQ(counter.EndingWith(0x72).Bytes, 2002u);
    EXPECT_EQ(counter.EndingWith(0x87).Bytes, 241u);
    EXPECT_EQ(counter.Describe(), "72: 2 in 2002 bytes; 87: 1 in 241 bytes; 95: 1 in 1001 bytes");
}

}  // namespace
