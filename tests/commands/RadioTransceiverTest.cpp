// The transceiver layer under the quick read: set-up, queue clears, the
// endpoint requests and the command that owns the link, against the
// simulated transceiver on the in-memory pair.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RadioLinkFixture.hpp"
#include "commands/radio/RfCommands.hpp"
#include "commands/radio/XcvrCommand.hpp"
#include "commands/radio/XcvrExtensions.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/radio/RadioCommands.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Ostrel::Commands;
using Varnok::Communication::Teskar::TransceiverProtocol;
using Varnok::Testing::RadioLink;
using Varnok::Testing::SimulatedTransceiver;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t Endpoint = 65000123;

// Initializing the plain command sends neither a queue clear nor an endpoint request. The tests
// can therefore count 0x52 and T frames from zero.
class Transceiver : public RadioLink {
protected:
    Transceiver() { command.Initialize(Port(), clock, &log); }
    ~Transceiver() override {
        radio.Detach();
        command.Dispose();
    }
    // Valid just while the command is live: after Dispose the command gives a null protocol, and
    // this would dereference it.
    TransceiverProtocol& Link() { return static_cast<TransceiverProtocol&>(*command.XcvrProtocol()); }
    // The status bytes describe a KPX endpoint whose dial code 3 stands for six dials. Both
    // coordinates are exact in binary, so the test can compare them with plain equality.
    void AnsweringEndpoint() {
        SimulatedTransceiver::Endpoint endpoint;
        endpoint.Serial = Endpoint;
        endpoint.ExtendedStatus = Bytes{0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
        endpoint.FirmwareVersion = std::array<uint8_t, 3>{3, 14, 0};
        endpoint.Position = std::make_pair(45.5, -93.25);
        radio.AddEndpoint(endpoint);
    }

    XcvrCommand command;
};

TEST_F(Transceiver, QueueClearsSendTheirFramesAndReturnTheAcknowledgement) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Communication::Teskar::Zel::RF::TransceiverAcknowledgeReceivedPacket>(
            Communication::Teskar::ITransceiverProtocol&)>
            clear;
        Bytes frame;
    };
    // The byte before the closing 0x0D is the sum of those ahead of it: 0x52 + 0x08 + 0x01 = 0x5B
    // for the first frame, and 0x5C for the second, where the queue number is 0x02.
    const Case cases[] = {
        {"serial-number queue",
         &XcvrExtensions::ClearSnQueue,
         {0x52, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5B, 0x0D}},
        {"radio queue",
         &XcvrExtensions::ClearRfQueue,
         {0x52, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5C, 0x0D}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting all received frames, not just the clears, shows that an acknowledged clear is
        // sent once and brings no other frame with it.
        const auto before = radio.Received().size();
        const auto ack = c.clear(Link());
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->MessageType, 0xFE);
        const auto received = radio.Received();
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back(), c.frame);
    }
    // Both, serial numbers first.
    XcvrExtensions::ClearQueues(Link());
    const auto clears = Sent(0x52);
    // Two clears come from the table above and two from ClearQueues, so the latter are at index 2
    // and 3.
    ASSERT_EQ(clears.size(), 4u);
    EXPECT_EQ(clears[2][2], 0x01);
    EXPECT_EQ(clears[3][2], 0x02);
}

TEST_F(Transceiver, AnUnacknowledgedSerialNumberClearFailsAfterSixteenSecondsAndSendsNoRadioClear) {
    radio.SetAcknowledgement(-1);
    const auto start = clock.Now();
    EXPECT_THROW(XcvrExtensions::ClearQueues(Link()), TimeoutException);
    // The wait runs on the manual clock, so no real time passes. Exactly 16000 ms means a single
    // wait with no second attempt, and the exception leaves ClearQueues before the radio queue's
    // turn.
    EXPECT_EQ((clock.Now() - start).count(), 16000);
    const auto clears = Sent(0x52);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0][2], 0x01);
}

// The second frame goes out even when the first was acknowledged. A lost first acknowledgement
// costs a debug line and no more, while a lost second one is a time-out for the caller, however
// the first fared.
TEST_F(Transceiver, ChannelSetupGoesOutTwiceAndOnlyTheSecondDecides) {
    struct Case {
        const char* name;
        bool firstAcknowledged;
        bool secondAcknowledged;
        bool fails;
        std::vector<std::string> debug;
    };
    const Case cases[] = {
        {"both taken", true, true, false, {}},
        {"first lost", false, true, false, {"Retrying channel setup"}},
        {"second lost", true, false, true, {}},
        {"both lost", false, false, true, {"Retrying channel setup"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all cases, and a retry line left from one would be counted in the
        // next.
        log.Clear();
        const auto before = Sent(0x43).size();
        radio.SetAcknowledgement(c.firstAcknowledged ? 0 : -1);
        // The second frame's acknowledgement is chosen once the first is in.
        auto token = pair.CrossCommunications().AddDataReceived(
            [&](Communication::IRawCommunications&, const Communication::DataReceivedEventArgs& e) {
                // The radio has already answered a frame when this hook sees it, so a change made
                // on the first frame takes effect for the second. The hook runs for the second
                // frame as well and sets the same value again.
                if (!e.Value.empty() && e.Value[0] == 0x43) radio.SetAcknowledgement(c.secondAcknowledged ? 0 : -1);
            });
        if (c.fails)
            EXPECT_THROW(XcvrExtensions::SetupChannel(Link(), &log), TimeoutException);
        else
            EXPECT_NO_THROW(XcvrExtensions::SetupChannel(Link(), &log));
        // The hook refers to the current case, so it must be removed before the loop moves on.
        pair.CrossCommunications().RemoveDataReceived(token);
        radio.SetAcknowledgement(0);

        const auto frames = Sent(0x43);
        ASSERT_EQ(frames.size(), before + 2);
        const auto& first = frames[before];
        EXPECT_EQ(first, frames[before + 1]);
        ASSERT_EQ(first.size(), 7u);
        EXPECT_EQ(first[1], 0x05);
        // The sum is computed as an int and cut to its low eight bits, which is how the frame
        // carries it.
        EXPECT_EQ(first[5], static_cast<uint8_t>(first[0] + first[1] + first[2] + first[3] + first[4]));
        EXPECT_EQ(first[6], 0x0D);
        EXPECT_EQ(log.DebugLines(), c.debug);
    }
}

TEST_F(Transceiver, EndpointReadsGiveTheReplyOrNoneAndTheStrictFormsFail) {
    AnsweringEndpoint();
    auto commands = command.RfCmds();
    const auto version = commands.GetFirmwareVersion(Endpoint);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Version.Major, 3);
    EXPECT_EQ(version->Version.Minor, 14);
    const auto status = commands.GetExtendedStatus(Endpoint);
    ASSERT_TRUE(status);
    // The reply holds its status through a base type, and the cast succeeds just for the KPX
    // layout. A null here would mean that the type byte was decoded as another kind.
    const auto kpx = std::dynamic_pointer_cast<Communication::Teskar::Zel::Model::KPXExtendedStatus>(status->Status);
    ASSERT_TRUE(kpx);
    EXPECT_EQ(kpx->Dials, 6);
    const auto position = commands.GetGpsCoordinates(Endpoint);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->GPSCoordinates.Latitude(), 45.5);
    EXPECT_EQ(position->GPSCoordinates.Longitude(), -93.25);
    // The types follow the order of the calls: firmware version, extended status, position. The
    // check stands before the strict forms, which send requests of their own.
    EXPECT_EQ(RequestTypes(), (Bytes{0x31, 0x23, 0x32}));
    EXPECT_EQ(XcvrExtensions::GetFirmwareVersion(Link(), Endpoint).Minor, 14);
    EXPECT_TRUE(XcvrExtensions::GetExtendedStatus(Link(), Endpoint));

    // An endpoint out of range: each request waits out its 16000 ms.
    constexpr uint32_t Silent = 65000999;
    auto start = clock.Now();
    EXPECT_FALSE(commands.GetFirmwareVersion(Silent));
    EXPECT_EQ((clock.Now() - start).count(), 16000);
    EXPECT_FALSE(commands.GetExtendedStatus(Silent));
    EXPECT_FALSE(commands.GetGpsCoordinates(Silent));
    EXPECT_FALSE(commands.MobileConfiguration(Silent));
    // The interval history is a list, so a silent endpoint gives an empty one where the other
    // reads give a null reply.
    EXPECT_TRUE(commands.IntervalHistory(Silent, 1, 60).empty());

    struct Strict {
        std::function<void()> read;
        std::string message;
    };
    const Strict strict[] = {
        {[&] { XcvrExtensions::GetFirmwareVersion(Link(), Silent); }, "failed to get firmware version"},
        {[&] { XcvrExtensions::GetExtendedStatus(Link(), Silent); }, "failed to get extended status"},
    };
    for (const auto& s : strict) {
        // Handlers are tried in order, so the one for time-outs stands before the general one. It
        // makes a time-out that escapes the strict form a failure in its own right, separate from
        // a wrong message.
        try {
            s.read();
            ADD_FAILURE() << "no error for " << s.message;
        } catch (const TimeoutException&) {
            ADD_FAILURE() << "a time-out in place of " << s.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), s.message);
        }
    }
}

TEST_F(Transceiver, ARefusedRequestIsTheTransceiversErrorNotAnAbsentReply) {
    AnsweringEndpoint();
    radio.SetAcknowledgement(3);  // queue full
    // A silent endpoint makes the same call return null. Here the transceiver itself turned the
    // request down, and the caller must be able to tell the two apart, so this is an exception.
    EXPECT_THROW(command.RfCmds().GetExtendedStatus(Endpoint),
                 Communication::Teskar::Zel::RF::TransceiverRefusedException);
}

TEST_F(Transceiver, EveryRfCmdsSharesTheOneLink) {
    // These compare pointers: whatever RfCmds() returns on each call, it refers to the command's
    // one protocol and opens no link of its own.
    EXPECT_EQ(command.RfCmds().XcvrProtocol, command.XcvrProtocol());
    EXPECT_EQ(command.RfCmds().XcvrProtocol, command.RfCmds().XcvrProtocol);
}

TEST_F(Transceiver, DisposeClosesTheLinkAndThePort) {
    // This extra owner keeps the protocol alive past Dispose so that Disposed() can be asked. It
    // is released before the port is checked, so that nothing in the test still holds the link by
    // then.
    auto protocol = command.XcvrProtocol();
    EXPECT_NE(command.RawComs(), nullptr);
    radio.Detach();
    command.Dispose();
    // The second call is deliberate: fixtures dispose in their destructors even after a test has
    // done so, and it must do nothing.
    command.Dispose();
    EXPECT_TRUE(static_cast<TransceiverProtocol&>(*protocol).Disposed());
    EXPECT_EQ(command.RawComs(), nullptr);
    EXPECT_EQ(command.XcvrProtocol(), nullptr);
    protocol.reset();
    EXPECT_TRUE(*portDisposed);
    EXPECT_EQ(clock.ActiveTimers(), 0u);  // no keep-alive either
}

TEST(TransceiverCommand, NeverInitializedDisposesQuietlyAndHasNoRequests) {
    XcvrCommand command;
    EXPECT_NO_THROW(command.Dispose());
    EXPECT_EQ(command.XcvrProtocol(), nullptr);
    // Without Initialize there is no protocol to build the requests on, and asking for them fails
    // at once rather than at the first read.
    EXPECT_THROW(command.RfCmds(), ArgumentNullException);
}

}  // namespace
