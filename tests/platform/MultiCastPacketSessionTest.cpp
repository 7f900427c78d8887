// The multicast session: sends go to the main session, then to each further
// one; answers come from the main session alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "platform/PelagonTestBytes.hpp"
#include "platform/protocol/MultiCastPacketSession.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Testing::Bytes;

// Records, in one shared trace, which session was asked to do what.
class TracingSession final : public IPacketSession {
public:
    // The trace is held by reference, so the vector must outlive the session. The tests declare it
    // before any session and share it, which puts the calls of different sessions into one order
    // that can be compared.
    TracingSession(std::string name, std::vector<std::string>& trace) : name_(std::move(name)), trace_(trace) {}

    // Builds the packet anew on each call and keeps the bytes, so a test can compare what each
    // session would have put on the wire.
    void Send(const PelagonPacketBuilder& packet) override {
        trace_.push_back(name_ + " send");
        sent.push_back(packet.Build());
    }
    // The reply carries the session's own name as its device ID, which tells a test which session
    // answered.
    std::shared_ptr<PelagonPacket> Receive() override {
        trace_.push_back(name_ + " receive");
        return std::make_shared<PelagonPacket>(name_);
    }
    // The handler is dropped and each caller gets the token 0, so this session raises no packet
    // event.
    PacketToken AddPacketReceived(PacketReceivedHandler) override { return 0; }
    void RemovePacketReceived(PacketToken) override {}
    void Dispose() override { trace_.push_back(name_ + " dispose"); }

    std::vector<Bytes> sent;

private:
    std::string name_;
    std::vector<std::string>& trace_;
};

// A builder cannot be copied: each test fills its own.
struct IdentityRequest : PelagonPacketBuilder {
    // Both keys are added without a value, which makes them zero-length entries: a request to read
    // them.
    IdentityRequest() { Parameters.Add(PelagonCoreKey::ProductCode).Add(PelagonCoreKey::DeviceID); }
};

TEST(MultiCastSession, SendsThroughTheMainSessionFirstAndReceivesFromItAlone) {
    std::vector<std::string> trace;
    auto main = std::make_shared<TracingSession>("main", trace);
    auto a = std::make_shared<TracingSession>("a", trace);
    auto b = std::make_shared<TracingSession>("b", trace);
    // The null sits between two real sessions, so skipping it must go on to "b" and not end the
    // loop.
    MultiCastPacketSession session(main, {a, nullptr, b});

    const IdentityRequest request;
    session.Send(request);
    EXPECT_EQ(session.Receive()->DeviceId, "main");
    session.Dispose();

    // The whole trace is compared, so it also proves what did not happen: neither "a" nor "b" was
    // asked to receive, and Dispose on the multicast session did not reach the three sessions.
    EXPECT_EQ(trace, (std::vector<std::string>{"main send", "a send", "b send", "main receive"}));
    for (const auto* s : {main.get(), a.get(), b.get()}) EXPECT_EQ(s->sent, std::vector<Bytes>{request.Build()});
}

TEST(MultiCastSession, MissingSessions) {
    std::vector<std::string> trace;
    auto main = std::make_shared<TracingSession>("main", trace);
    // A list that holds nothing but a null behaves like no list at all, as with "single" below.
    MultiCastPacketSession alone(main, {nullptr});
    alone.Send(IdentityRequest());
    MultiCastPacketSession single(main);
    single.Send(IdentityRequest());
    EXPECT_EQ(trace, (std::vector<std::string>{"main send", "main send"}));

    try {
        // A usable further session does not stand in for the missing main one; the constructor
        // refuses at once.
        MultiCastPacketSession none(nullptr, {main});
        FAIL() << "no error for a missing main session";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "mainPacketSession");
    }
}

TEST(MultiCastSession, CopiesARealExchangeToAWatchingSession) {
    Testing::ManualClock clock;
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    device.AttachTo(host->CrossCommunications());
    // The bytes are in little-endian order: 0x39, 0x30 is 0x3039, which the reply shows as the
    // decimal text "12345".
    device.SetValue(PelagonCoreKey::DeviceID.Value(), {0x39, 0x30, 0x00, 0x00});
    std::vector<std::string> trace;
    auto watcher = std::make_shared<TracingSession>("watcher", trace);
    MultiCastPacketSession session(std::make_shared<SerialPacketSession>(host, nullptr, clock), {watcher});

    const IdentityRequest request;
    session.Send(request);
    const auto reply = session.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->DeviceId, "12345");
    EXPECT_EQ(reply->ProductCode(), 0x700u);
    EXPECT_EQ(watcher->sent, std::vector<Bytes>{request.Build()});
    // The watcher saw the request but was not asked for the answer, although one was read through
    // the main session.
    EXPECT_EQ(trace, std::vector<std::string>{"watcher send"});
}

}  // namespace
