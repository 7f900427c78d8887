/*
 * Runs small commands through the asynchronous command base to pin down what happens around a
 * command's body: device detection, the identity read, the serial number handed over, the errors
 * passed out and the release of the channel. Probe and Follower supply the bodies, which Execute
 * reaches only after detection and the identity read. Tests that need the Pelagon device call Play
 * before Channel, since Play puts in a new line. They then judge the run by the command, the
 * device's requests and the fixture's latest channel.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/AsyncCommandFixture.hpp"
#include "commands/async/AsyncIrCommand.hpp"
#include "core/Exceptions.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;

// Keeps the serial number its body is given, or fails in its body.
class Probe final : public AsyncIrCommand<int> {
public:
    Probe(ChannelPtr channel, CommandEnvironment environment, bool withBody)
        : AsyncIrCommand(std::move(channel), std::move(environment)), withBody_(withBody) {}
    std::optional<std::string> serialNumber;

protected:
    void DoCommandPelagon(PgComms& comms, const std::string& serial) override {
        (void)comms;
        if (!withBody_) throw InvalidOperationException("The probe's body failed.");
        serialNumber = serial;
    }

private:
    bool withBody_;
};

// After `arrange`, sends one request and follows the lines it brings until the first.
class Follower final : public AsyncIrCommand<int> {
public:
    Follower(ChannelPtr channel, CommandEnvironment environment, std::function<void()> arrange)
        : AsyncIrCommand(std::move(channel), std::move(environment)), arrange_(std::move(arrange)) {}

protected:
    void DoCommandPelagon(PgComms& comms, const std::string&) override {
        // Runs inside the body, after the identity read, so a device silenced here has already
        // been detected and identified.
        arrange_();
        Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
        request.Parameters.Add(Pelagon::PelagonCoreKey::DebugOutput);
        FollowDebugLines(comms, request, [](const std::string&) { return true; });
    }

private:
    std::function<void()> arrange_;
};

class AsyncCommandBase : public AsyncCommandFixture {};

TEST_F(AsyncCommandBase, TheBodyGetsTheSerialNumberTextAndTheRunReleasesTheChannel) {
    struct Case {
        const char* name;
        std::optional<uint32_t> deviceId;
        std::string expected;
    };
    for (const auto& c : {Case{"reported", 12345678u, "12345678"}, Case{"none reported", std::nullopt, "Unknown"}}) {
        SCOPED_TRACE(c.name);
        auto keys = TeskarEndpointKeys();
        // The default row goes first, so the key is present once with this case's number. 12345678
        // is stored as 4E 61 BC 00 and must come back as decimal text.
        std::erase_if(keys, [](const auto& row) { return row.first == Pelagon::PelagonCoreKey::DeviceID.Value(); });
        if (c.deviceId) keys.emplace_back(Pelagon::PelagonCoreKey::DeviceID.Value(), U32(*c.deviceId));
        Play(keys);
        if (!c.deviceId) device.SetValue(Pelagon::PelagonCoreKey::DeviceID.Value(), {});

        Probe probe(Channel(), Environment(), true);
        // The body sets no result, so there is none to return.
        EXPECT_EQ(probe.Execute(), nullptr);
        EXPECT_EQ(probe.serialNumber, c.expected);
        EXPECT_EQ(channel->disposals, 1);
    }
}

TEST_F(AsyncCommandBase, ABodyThatFailsFailsAfterTheIdentityRead) {
    Play();
    Probe probe(Channel(), Environment(), false);
    EXPECT_THROW(probe.Execute(), InvalidOperationException);
    // Recorded requests show that the identity was read before the body failed. The body's
    // exception comes out with its own type, not as a coded error.
    EXPECT_FALSE(device.Requests().empty());
    EXPECT_EQ(channel->disposals, 1);
}

TEST_F(AsyncCommandBase, AZelEndpointIsRefusedWithoutARequestAndTheChannelIsReleased) {
    SimulatedZelEndpoint zel;
    zel.SetSerialNumber(0, 12345678);
    zel.AttachTo(DeviceEnd());
    Probe probe(Channel(), Environment(), true);
    const auto error = ErrorOf([&] { probe.Execute(); });
    // Detached before the first ASSERT, which leaves the test at once when it fails.
    zel.Detach();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, "DI-135");
    EXPECT_EQ(error->Message, "This device does not support that action.");
    EXPECT_EQ(error->Action, std::nullopt);
    EXPECT_EQ(probe.serialNumber, std::nullopt);
    EXPECT_TRUE(zel.Requests().empty());
    EXPECT_EQ(channel->disposals, 1);
}

TEST_F(AsyncCommandBase, NoDeviceAnsweringLeavesAsTheDetectionErrorWithTheChannelReleased) {
    Probe probe(Channel(), Environment(), true);
    const auto error = ErrorOf([&] { probe.Execute(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, "DI-102");
    EXPECT_EQ(channel->disposals, 1);
}

// An endpoint that falls silent after the identity read gets five receives;
// before each one the run stops when cancelled, and only the last one's
// time-out ends the run as the time-out it was.
TEST_F(AsyncCommandBase, ASilentEndpointGetsFiveReceivesEachAfterACancelCheck) {
    const TimeoutException cut;
    struct Case {
        const char* name;
        std::optional<int64_t> cancelAt;  // ms into the receives
        std::optional<int64_t> cutFrameAt;
        const char* code;
        std::optional<std::string> cause;
        std::optional<int64_t> took;
    };
    // Each receive lasts 2000 ms. A cancel at 3000 falls in the second, which still runs to its
    // end at 4000; the check before the third then stops the run, hence 2 * 2000. A cut frame at
    // 9000 falls in the fifth receive, from 8000 to 10000, so its own time-out is reported. One at
    // 1000 is followed by silent receives and leaves no trace in the error.
    const Case cases[] = {
        {"silent", std::nullopt, std::nullopt, "DI-102", "The endpoint sent nothing in 5 receives.", 5 * 2000},
        {"cancelled in the second receive", 3000, std::nullopt, "DI-139", std::nullopt, 2 * 2000},
        {"a cut frame in the first receive", std::nullopt, 1000, "DI-102", "The endpoint sent nothing in 5 receives.",
         std::nullopt},
        {"a cut frame in the last receive", std::nullopt, 9000, "DI-102", cut.what(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The device object outlives each case and the one before left it silent; without this the
        // identity read would get no answer.
        device.SetSilentAfter(std::nullopt);
        Play();
        // Declared out here because the arranging callback returns before the receives begin, and
        // a timer it owned would be gone before it fired.
        std::unique_ptr<Services::ITimer> timer;
        Services::Milliseconds start{0};
        std::unique_ptr<Follower> follower;
        follower = std::make_unique<Follower>(Channel(), Environment(), [&] {
            device.SetSilentAfter(0);
            start = clock.Now();
            if (c.cancelAt)
                timer = clock.StartTimer(Services::Milliseconds(*c.cancelAt), Services::Milliseconds(0),
                                         [&] { follower->Cancel(); });
            if (c.cutFrameAt)
                timer = clock.StartTimer(Services::Milliseconds(*c.cutFrameAt), Services::Milliseconds(0), [&] {
                    // The first two bytes of a frame with nothing after them, so the receive
                    // starts a packet it cannot finish.
                    const uint8_t header[] = {Pelagon::PelagonFrameCodec::Sync,
                                              Pelagon::PelagonFrameCodec::LittleEndianOrder};
                    DeviceEnd().Write(header);
                });
        });
        const auto error = ErrorOf([&] { follower->Execute(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, c.code);
        EXPECT_EQ(error->Action, "Read");
        if (c.cause) {
            EXPECT_EQ(error->ExceptionMessage, c.cause);
        }
        if (c.took) {
            // Counted from the moment the device fell silent, so detection and the identity read
            // are left out.
            EXPECT_EQ((clock.Now() - start).count(), *c.took);
        }
        EXPECT_EQ(channel->disposals, 1);
    }
}

TEST_F(AsyncCommandBase, ACommandDroppedUnrunStillReleasesItsChannel) {
    { Probe probe(Channel(), Environment(), true); }
    // Execute was not called, so this disposal comes from destroying the command.
    EXPECT_EQ(channel->disposals, 1);
}

}  // namespace
}  // namespace Varnok::Testing
