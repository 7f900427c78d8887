#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/AsyncCommandFixture.hpp"
#include "commands/async/AsyncIrCommand.hpp"
#include "core/Exceptions.hpp"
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
        std::erase_if(keys, [](const auto& row) { return row.first == Pelagon::PelagonCoreKey::DeviceID.Value(); });
        if (c.deviceId) keys.emplace_back(Pelagon::PelagonCoreKey::DeviceID.Value(), U32(*c.deviceId));
        Play(keys);
        if (!c.deviceId) device.SetValue(Pelagon::PelagonCoreKey::DeviceID.Value(), {});

        Probe probe(Channel(), Environment(), true);
        EXPECT_EQ(probe.Execute(), nullptr);
        EXPECT_EQ(probe.serialNumber, c.expected);
        EXPECT_EQ(channel->disposals, 1);
    }
}

TEST_F(AsyncCommandBase, ABodyThatFailsFailsAfterTheIdentityRead) {
    Play();
    Probe probe(Channel(), Environment(), false);
    EXPECT_THROW(probe.Execute(), InvalidOperationException);
    EXPECT_FALSE(device.Requests().empty());
    EXPECT_EQ(channel->disposals, 1);
}

TEST_F(AsyncCommandBase, AZelEndpointIsRefusedWithoutARequestAndTheChannelIsReleased) {
    SimulatedZelEndpoint zel;
    zel.SetSerialNumber(0, 12345678);
    zel.AttachTo(DeviceEnd());
    Probe probe(Channel(), Environment(), true);
    const auto error = ErrorOf([&] { probe.Execute(); });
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

TEST_F(AsyncCommandBase, ACommandDroppedUnrunStillReleasesItsChannel) {
    { Probe probe(Channel(), Environment(), true); }
    EXPECT_EQ(channel->disposals, 1);
}

}  // namespace
}  // namespace Varnok::Testing
