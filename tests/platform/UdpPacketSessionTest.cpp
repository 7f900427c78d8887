// The UDP packet session on real loopback sockets. Every peer read is bounded
// in real time; the session's own time limit runs on the manual clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "platform/PelagonTestBytes.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/UdpPacketSession.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Services::Model::LogLevel;
using Varnok::Testing::Bytes;

// A UDP socket on a loopback address, standing in for the remote simulator.
class Peer {
public:
    // Port 0 lets the system choose a free port, so tests running side by side do not collide.
    explicit Peer(const char* address = "127.0.0.1", uint16_t port = 0) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        inet_pton(AF_INET, address, &local.sin_addr);
        if (!fd_ || ::bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("peer socket");
        // The chosen port is known only after the bind, so the address is read back from the
        // socket.
        socklen_t length = sizeof endpoint_;
        getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&endpoint_), &length);
    }

    uint16_t Port() const { return ntohs(endpoint_.sin_port); }

    // The next datagram and its sender, waiting at most `wait` real milliseconds.
    std::optional<Bytes> Take(int wait = 2000) {
        pollfd ready{fd_.Get(), POLLIN, 0};
        // Both a timeout, 0, and an error, -1, end as no datagram.
        if (::poll(&ready, 1, wait) != 1) return std::nullopt;
        // Larger than any UDP payload over IPv4, so a datagram is not cut short.
        Bytes buffer(65536);
        socklen_t length = sizeof lastSender;
        const auto n =
            ::recvfrom(fd_.Get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&lastSender), &length);
        if (n < 0) return std::nullopt;
        // A length of zero is a real, empty datagram and gives an empty buffer, which differs from
        // no datagram at all.
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }
    void SendTo(const sockaddr_in& to, const Bytes& bytes) const {
        ::sendto(fd_.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    void Reply(const Bytes& bytes) const { SendTo(lastSender, bytes); }

    // Filled in by Take and used by Reply, so a peer must have taken a datagram before it can
    // answer. Each Take overwrites it.
    sockaddr_in lastSender{};

private:
    Varnok::IO::FileDescriptor fd_;
    sockaddr_in endpoint_{};
};

Bytes IdentityReply(uint32_t productCode) {
    PelagonPacketBuilder reply;
    reply.Parameters.Add(PelagonCoreKey::ProductCode, productCode);
    return reply.Build();
}

// The expected log text comes from the program's own formatter, so the tests check which bytes are
// logged and not how hex is written.
std::string Dashed(const Bytes& bytes) { return RawFrameText(BuiltFrame{bytes, {}}, '-'); }

// Sessions are locals of the test bodies, so they are gone before the clock, log and peer they
// were given.
class UdpSession : public ::testing::Test {
protected:
    // Passing no timeout leaves the setting out altogether, which is a case of its own beside zero
    // or unreadable text.
    std::unique_ptr<UdpPacketSession> Open(std::optional<std::string> timeout = "5") {
        auto settings = std::make_shared<Services::InlineSettingsProvider>();
        if (timeout) settings->Add(std::string(UdpPacketSession::TimeoutSetting), *timeout);
        return std::make_unique<UdpPacketSession>("127.0.0.1", peer.Port(), log, settings, clock);
    }
    // A request the peer takes, so it knows where the session is.
    void Greet(UdpPacketSession& session) {
        PelagonPacketBuilder hello;
        hello.Parameters.Add(PelagonCoreKey::ProductCode);
        session.Send(hello);
        // Taking the greeting also clears it from the queue, so the next Take sees the next
        // request. A failure here ends only this helper, not the calling test.
        ASSERT_TRUE(peer.Take());
    }
    std::vector<std::string> Lines(LogLevel level) const { return log->Lines(level); }

    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    Peer peer;
};

TEST_F(UdpSession, ExchangesFramesWithTheSimulatedDevice) {
    Testing::SimulatedPelagonDevice device;
    // Low byte first, 39 30 is 0x3039, the "12345" expected below.
    device.SetValue(PelagonCoreKey::DeviceID.Value(), {0x39, 0x30, 0x00, 0x00});
    auto session = Open();

    PelagonPacketBuilder request;
    request.Parameters.Add(PelagonCoreKey::ProductCode).Add(PelagonCoreKey::DeviceID);
    session->Send(request);
    const auto datagram = peer.Take();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(*datagram, request.Build());
    // The device is fed the bytes that came through the socket and not the builder's own, so the
    // exchange covers the whole path.
    const auto answer = device.Feed(*datagram);
    peer.Reply(answer);

    const auto reply = session->Receive();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->FramingPacket && reply->FramingPacket->IsValid);
    EXPECT_EQ(reply->ProductCode(), 0x700u);
    EXPECT_EQ(reply->DeviceId, "12345");
    EXPECT_EQ(Lines(LogLevel::Debug), (std::vector<std::string>{"UDP Request (Raw): " + Dashed(*datagram),
                                                                "UDP Response (Raw): " + Dashed(answer)}));
}

// A usable setting ends the wait after that many seconds with a ServerError packet. For an absent,
// zero, negative or unreadable setting the wait lasts until the reply at 60 seconds, and 3000000
// must do the same: in milliseconds it is 3,000,000,000, beyond a signed 32-bit number, and must
// not shrink to a short limit.
TEST_F(UdpSession, TheTimeLimitSettingDecidesWhenReceiveGivesUp) {
    // A reply the peer sends 60 s (manual time) after the wait starts.
    struct Case {
        std::optional<std::string> setting;
        bool timesOut;
    };
    const Case cases[] = {{"5", true},   {" 7 ", true},   {std::nullopt, false}, {"0", false},
                          {"-3", false}, {"soon", false}, {"3000000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(none)"));
        log->Clear();
        auto session = Open(c.setting);
        // The reply timer answers the last sender, so the peer has to hear from this session
        // first.
        Greet(*session);
        const auto timer =
            clock.StartTimer(Services::Milliseconds(60000), {}, [&] { peer.Reply(IdentityReply(0x700)); });
        const auto start = clock.Now();
        // Nothing here advances the clock by hand; its time passes while Receive waits.
        const auto reply = session->Receive();
        const auto waited = (clock.Now() - start).count();
        ASSERT_TRUE(reply);
        if (c.timesOut) {
            // The conversion skips the leading blank and stops at the trailing one, so " 7 " is 7
            // and the wait 7000 ms.
            const int seconds = std::stoi(*c.setting);
            EXPECT_EQ(waited, seconds * 1000);
            EXPECT_EQ(reply->ResponseCode, PelagonResponseCode::ServerError);
            // The error packet is made by the session itself, so it has no frame behind it.
            EXPECT_FALSE(reply->FramingPacket);
            EXPECT_TRUE(reply->Parameters.empty());
            EXPECT_EQ(Lines(LogLevel::Info),
                      std::vector<std::string>{fmt::format("UDP Receive Timed Out, Timeout: {} Seconds", seconds)});
        } else {
            EXPECT_EQ(waited, 60000);
            EXPECT_EQ(reply->ProductCode(), 0x700u);
            EXPECT_TRUE(Lines(LogLevel::Info).empty());
        }
        peer.Take(0);  // the late reply of a timed-out case is not left for the next
    }
}

TEST_F(UdpSession, ADatagramThatIsNoGoodFrameIsTheServerErrorPacket) {
    auto bad = IdentityReply(0x700);
    // One flipped bit in the last byte spoils the frame while its length and beginning stay right.
    bad.back() ^= 0x01;
    // Plain text, a damaged frame and an empty datagram each count as an answer. None may throw or
    // be mistaken for silence, which would end in a timeout instead.
    for (const Bytes& datagram : {Bytes{'h', 'e', 'l', 'l', 'o'}, bad, Bytes{}}) {
        log->Clear();
        auto session = Open();
        Greet(*session);
        peer.Reply(datagram);
        const auto reply = session->Receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->ResponseCode, PelagonResponseCode::ServerError);
        EXPECT_TRUE(reply->Parameters.empty());
        // The raw bytes are logged even though they do not parse.
        EXPECT_EQ(Lines(LogLevel::Debug).back(), "UDP Response (Raw): " + Dashed(datagram));
    }
}

TEST_F(UdpSession, OnlyTheConfiguredHostIsHeardAndMayMoveTheEndPoint) {
    auto session = Open();
    Greet(*session);
    Peer stranger("127.0.0.2");
    // The stranger sends first, so its datagram is queued ahead and Receive has to drop it and go
    // on waiting. Its product code differs, which shows whose reply was taken.
    stranger.SendTo(peer.lastSender, IdentityReply(0xBAD));
    Peer moved("127.0.0.1");
    moved.SendTo(peer.lastSender, IdentityReply(0x700));

    const auto reply = session->Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->ProductCode(), 0x700u);
    const auto warnings = Lines(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("127.0.0.2:" + std::to_string(stranger.Port())), std::string::npos) << warnings[0];

    // The configured host answering from another port becomes the end point.
    PelagonPacketBuilder next;
    next.Parameters.Add(PelagonCoreKey::DeviceID);
    session->Send(next);
    EXPECT_EQ(moved.Take(), next.Build());
    // The request has already arrived at the new port, so a look without waiting is enough here.
    EXPECT_FALSE(peer.Take(0));
    EXPECT_FALSE(stranger.Take(0));
}

// A foreign datagram is logged as a warning but neither ends the wait nor redirects the session:
// the next request still goes to the original peer.
TEST_F(UdpSession, AStrangerAloneTimesOutAndNeverBecomesTheEndPoint) {
    auto session = Open("2");
    Greet(*session);
    Peer stranger("127.0.0.2");
    stranger.SendTo(peer.lastSender, IdentityReply(0x700));

    EXPECT_EQ(session->Receive()->ResponseCode, PelagonResponseCode::ServerError);
    EXPECT_EQ(Lines(LogLevel::Info), std::vector<std::string>{"UDP Receive Timed Out, Timeout: 2 Seconds"});
    EXPECT_EQ(Lines(LogLevel::Warn).size(), 1u);

    PelagonPacketBuilder next;
    next.Parameters.Add(PelagonCoreKey::DeviceID);
    session->Send(next);
    EXPECT_EQ(peer.Take(), next.Build());
    EXPECT_FALSE(stranger.Take(0));
}

TEST_F(UdpSession, ThePasswordIsMaskedInTheLogButSent) {
    auto session = Open();
    PelagonPacketBuilder start;
    start.Parameters.AddSubKey(PelagonCoreKey::FirmwareUpdateStart.Value(), [](PelagonSubKeyValueBuilder& b) {
        b.Add(FirmwareUpdateStartSubKey::ProductID, uint16_t{0x0700}).Add(FirmwareUpdateStartSubKey::Password, "s3cr");
    });
    session->Send(start);
    const auto line = Lines(LogLevel::Debug).back();
    // These are the four password characters in hex.
    EXPECT_EQ(line.find("73-33-63-72"), std::string::npos) << line;
    // The first two bytes of the entry stay readable and the five after them are masked, one more
    // than the password has characters.
    EXPECT_NE(line.find("01-05-**-**-**-**-**"), std::string::npos) << line;
    // The masking touches only the log text; the datagram has to carry the real bytes.
    EXPECT_EQ(peer.Take(), start.Build());
}

TEST_F(UdpSession, ResolvesToIPv4AndChecksItsArguments) {
    // The peer listens on IPv4 only, so the greeting arrives only if the name resolves to that
    // family. A null settings provider is accepted.
    auto session = std::make_unique<UdpPacketSession>("localhost", peer.Port(), log, nullptr, clock);
    Greet(*session);

    EXPECT_THROW(UdpPacketSession("::1", peer.Port(), log, nullptr, clock), InvalidOperationException);
    try {
        // Cut to 16 bits, 70000 would become 4464, a valid port, so the range has to be checked
        // before narrowing.
        UdpPacketSession("127.0.0.1", 70000, log, nullptr, clock);
        FAIL() << "no error for port 70000";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "port");
    }
}

TEST_F(UdpSession, ABoundSocketIsReachedOnItsPort) {
    uint16_t port;
    {
        Peer probe;  // a free port, released for the session
        port = probe.Port();
    }
    // The probe's block has ended by now; while its socket was open, the port would still have
    // been taken.
    UdpPacketSession session("127.0.0.1", port, true, log, nullptr, clock);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    peer.SendTo(local, IdentityReply(0x700));
    // No request went out before this: a bound session can be spoken to first.
    EXPECT_EQ(session.Receive()->ProductCode(), 0x700u);

    PelagonPacketBuilder next;
    next.Parameters.Add(PelagonCoreKey::DeviceID);
    session.Send(next);
    // The session was given only its own port, so it can know the peer's port solely from the
    // datagram it received.
    EXPECT_EQ(peer.Take(), next.Build());
}

// There is no time limit here, so only the disposal can end the wait. It happens from a timer
// while Receive is waiting, and the wait must end with an exception and not with an error packet.
TEST_F(UdpSession, DisposalEndsAWaitAndLaterCalls) {
    auto session = Open(std::nullopt);
    const auto timer = clock.StartTimer(Services::Milliseconds(1000), {}, [&] { session->Dispose(); });
    EXPECT_THROW(session->Receive(), ObjectDisposedException);
    // Disposing a second time must do nothing, and later calls keep throwing.
    session->Dispose();
    EXPECT_THROW(session->Send(PelagonPacketBuilder()), ObjectDisposedException);
    EXPECT_THROW(session->Receive(), ObjectDisposedException);
}

}  // namespace
