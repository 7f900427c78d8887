/*
 * Checks which devices accept a forced meter read, what goes over the line for it and how long the
 * command waits afterwards. A test sets up one simulated device, attaches it, runs a command
 * through Run() and then looks at three records: the response, the simulator's requests and the
 * clock's sleeps. Devices without an encoder to force must be refused with DI-135 before the force
 * request leaves the host.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::ReadResponse;
using Ostrel::ViewModel::ResponseStatus;
using Bytes = std::vector<uint8_t>;
constexpr uint16_t ForceMeterRead = 0x0201;
constexpr uint16_t MeterMode = 0x0200;

class ForceRead : public CommandFixture {
protected:
    // Takes either the force read or the full device read, as both are built from a channel
    // factory and an environment.
    template <class Command>
    ReadResponse Run() {
        Command command([this] { return NewChannel(); }, Environment());
        return command.Execute();
    }

    // A Teskar endpoint of the newer platform that answers the force read
    // with an acknowledgement and a reading in one packet.
    void ServeTeskarEndpoint(std::optional<uint8_t> meterMode) {
        device.SetProductCode(0x0600);
        // Without a mode the key is left unset, so the device's reply to that question lacks it.
        if (meterMode) device.SetValue(MeterMode, {*meterMode});
        device.SetHandler(ForceMeterRead, [](const auto&, SimulatedPelagonDevice::Reply& reply) {
            reply.Packet.Parameters.Add(Pelagon::PelagonCoreKey::CurrentMeterReading, uint32_t{4321});
            reply.KeyAcknowledges.push_back({ForceMeterRead, 0});
        });
        device.AttachTo(DeviceEnd());
    }

    // Looks at the packets the simulator received, so it tells a refusal before sending from one
    // after it.
    bool ForceReadWasSent() const {
        const auto requests = device.Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& r) { return r->Parameters.ContainsKey(ForceMeterRead); });
    }

    SimulatedPelagonDevice device;
};

TEST_F(ForceRead, TheNewerPlatformExchangeWaitsForTheAcknowledgementAndTheReading) {
    ServeTeskarEndpoint(uint8_t{0});
    const auto response = Run<IrForceReadCommand>();
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_TRUE(ForceReadWasSent());
    const auto sleeps = clock.Sleeps();
    // The 2000 ms wait may stand anywhere among the sleeps, because the exchange makes others too.
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 2000), sleeps.end());
}

TEST_F(ForceRead, APulseEndpointIsNotForced) {
    ServeTeskarEndpoint(uint8_t{1});  // PulseQxn
    const auto response = Run<IrForceReadCommand>();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
    EXPECT_FALSE(ForceReadWasSent());
}

TEST_F(ForceRead, AMeterModeReplyWithoutTheModeGoesOn) {
    // An unknown mode is no ground for refusal; just a reported pulse mode stops the force read.
    ServeTeskarEndpoint(std::nullopt);
    EXPECT_EQ(Run<IrForceReadCommand>().Status, ResponseStatus::Success);
    EXPECT_TRUE(ForceReadWasSent());
}

TEST_F(ForceRead, TheDeviceReadForcesATeskarEndpointFirst) {
    ServeTeskarEndpoint(uint8_t{0});
    const auto response = Run<IrReadCommand>();
    EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    EXPECT_TRUE(ForceReadWasSent());
    EXPECT_EQ(response.ProductCode, 0x0600u);
    const auto readings = response.GetValues<Pelagon::Model::CurrentMeterReadingModel>();
    ASSERT_EQ(readings.size(), 1u);
    // The value the force handler supplied, now found in the result of the full read.
    EXPECT_EQ(readings[0]->Value, 4321u);
}

// Types 1, 8 and 20 get 5 seconds and types 11 and 18 get 10, while 0, 7 and 17 are refused.
TEST_F(ForceRead, AZelEndpointIsGivenTimeToReadItsEncoders) {
    struct Case {
        uint8_t type;
        std::optional<int64_t> pause;  // none: "DI-135"
    };
    for (const auto c : {Case{1, 5000}, Case{8, 5000}, Case{11, 10000}, Case{18, 10000}, Case{20, 5000},
                         Case{0, std::nullopt}, Case{7, std::nullopt}, Case{17, std::nullopt}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The table and the line are renewed for each type, or a case would start from what the
        // last one left.
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        // Local to the pass, so it is gone before the next pass replaces the line.
        SimulatedZelEndpoint zel;
        Bytes status(10, 0x00);
        // The second status byte is the type; the other nine stay zero.
        status[1] = c.type;
        zel.SetStatus(0, status);
        zel.AttachTo(DeviceEnd());
        // The clock is shared by all passes, so older sleeps must go, or a previous pause could be
        // taken for this one's.
        clock.ClearSleeps();
        const auto response = Run<IrForceReadCommand>();
        const auto sleeps = clock.Sleeps();
        if (c.pause) {
            EXPECT_EQ(response.Status, ResponseStatus::Success);
            EXPECT_EQ(zel.RequestsOf(0x60).size(), 1u);
            ASSERT_FALSE(sleeps.empty());
            // The pause has to be the final sleep: it follows the force request, and nothing waits
            // after it.
            EXPECT_EQ(sleeps.back(), *c.pause);
        } else {
            ASSERT_TRUE(response.Error.has_value());
            EXPECT_EQ(response.Error->Code, "DI-135");
            EXPECT_TRUE(zel.RequestsOf(0x60).empty());
        }
    }
}

TEST_F(ForceRead, AVorEndpointIsStoppedPausedAndStarted) {
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    vor.SetMemory(0x0213, {0x01});  // an encoder endpoint
    vor.AttachTo(DeviceEnd());
    const auto response = Run<IrForceReadCommand>();
    ASSERT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_EQ(response.Device, "Teskar Endpoint");
    const auto requests = vor.Requests();
    // Must stop the test here: with fewer than three requests the unsigned subtraction below would
    // wrap and index far outside the list.
    ASSERT_GE(requests.size(), 3u);
    const auto& stop = requests[requests.size() - 3];
    const auto& pause = requests[requests.size() - 2];
    const auto& start = requests[requests.size() - 1];
    EXPECT_EQ(pause.Type, 0x0B);
    // Stop and start are the same kind of request and differ in their payload alone.
    EXPECT_EQ(stop.Type, start.Type);
    EXPECT_NE(stop.Payload, start.Payload);  // radio off, then on
    // The simulator's memory after the last of the three requests, which shows that the start took
    // effect and not just that it was sent.
    EXPECT_EQ(vor.Memory(0x0219, 1), Bytes{0x00});
}

TEST_F(ForceRead, AVorEndpointWithoutAnEncoderIsNotForced) {
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    vor.SetMemory(0x0213, {0x00});
    vor.AttachTo(DeviceEnd());
    const auto response = Run<IrForceReadCommand>();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
    // The pause request marks the sequence, so its absence shows that the sequence was not run.
    EXPECT_TRUE(vor.RequestsOf(0x0B).empty());
}

}  // namespace
}  // namespace Varnok::Testing
