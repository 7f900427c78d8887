// The device read of newer-platform devices against the simulated ones: the
// whole answer of each, the requests in order, a code without read sets, a
// device that stops answering, and the read through the real serial channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/core/Pty.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/Utc.hpp"
#include "support/golden/Golden.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::JsonForm;
using Ostrel::ViewModel::ReadResponse;
using Ostrel::ViewModel::ResponseStatus;
using Pelagon::PelagonCoreKey;
using Pelagon::PelagonExtendedKey;

// Both the in-memory read and the pseudo-terminal read are compared with this file, so the two
// channels have to yield the same text; a change to it touches both tests.
const char* const MeterReadGolden = "e2e/golden/read-pelagon.json";
const char* const EndpointReadGolden = "commands/golden/PelagonEndpointRead.json";
const char* const ValveEndpointReadGolden = "commands/golden/PelagonValveEndpointRead.json";

class PelagonRead : public CommandFixture {
protected:
    // The host's clock stands still at 09:40 UTC on 14 May 2024, so whatever a read takes from the
    // time is the same on each run and can be held in a golden file.
    CommandEnvironment TimedEnvironment() {
        auto environment = Environment();
        environment.Time = std::make_shared<Services::FixedTimeProvider>(Utc(2024, 5, 14, 9, 40, 0));
        return environment;
    }

    // Each call builds a new command, which gets its channel from the factory. The device has to
    // be attached to the line before the call, or nothing answers.
    ReadResponse Read() {
        IrReadCommand command([this] { return NewChannel(); }, TimedEnvironment());
        return command.Execute();
    }

    // The keys of each request after the identity's, in order.
    std::vector<std::vector<uint16_t>> RequestedKeys() const {
        // Starts at index 1 because request 0 asks for the identity. The result is therefore empty
        // both when the identity alone was requested and when nothing was.
        std::vector<std::vector<uint16_t>> requests;
        const auto all = device->Requests();
        for (std::size_t i = 1; i < all.size(); ++i) {
            std::vector<uint16_t> keys;
            for (const auto& parameter : all[i]->Parameters) keys.push_back(parameter->KeyValue);
            // A request without parameters is kept as an empty list, so the positions still match
            // the order of sending.
            requests.push_back(keys);
        }
        return requests;
    }

    // A fresh device, line and detection table.
    void Restart() {
        // The old device leaves the old line before either is replaced. The new device is not
        // attached to anything, so a test plays its keys and calls AttachTo after this, not
        // before.
        device->Detach();
        device = std::make_unique<SimulatedPelagonDevice>();
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
    }

    std::unique_ptr<SimulatedPelagonDevice> device = std::make_unique<SimulatedPelagonDevice>();
};

// The first key of each set of the meter, in the order the read sends them.
const std::vector<uint16_t> MeterSetsFirstKeys{
    PelagonCoreKey::MeterIDStringPrimary.Value(), PelagonCoreKey::FirmwareVersion.Value(),
    PelagonCoreKey::FirmwareVersionString.Value(), PelagonExtendedKey::MbusReport.Value(),
    PelagonExtendedKey::TableReadCommand.Value()};

// The golden file checks what the read reports, and the first keys check how it got there: their
// number is the number of requests after the identity, and their order is the order of sending. An
// endpoint, for example, must get exactly two, the forced meter read and then the calendar time.
TEST_F(PelagonRead, EachDeviceAnswersItsWholeRead) {
    struct Row {
        const char* device;
        std::function<void(SimulatedPelagonDevice&)> play;
        const char* golden;
        std::vector<uint16_t> firstKeys;  // of each request after the identity
    };
    const Row rows[] = {
        {"Kavlo G2 meter", [](auto& d) { PlayKavloG2Meter(d); }, MeterReadGolden, MeterSetsFirstKeys},
        {"Teskar endpoint",
         [](auto& d) { PlayTeskarEndpoint(d); },
         EndpointReadGolden,
         {PelagonExtendedKey::ForceMeterRead.Value(), PelagonCoreKey::CalendarTime.Value()}},
        {"Teskar endpoint with a valve",
         [](auto& d) { PlayTeskarValveEndpoint(d); },
         ValveEndpointReadGolden,
         {PelagonExtendedKey::ForceMeterRead.Value(), PelagonCoreKey::CalendarTime.Value()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        Restart();
        row.play(*device);
        device->AttachTo(DeviceEnd());
        ExpectGolden(row.golden, Read().ToJsonText(JsonForm::Host()));
        std::vector<uint16_t> firstKeys;
        // An empty request takes its place as 0, since front() on an empty vector is undefined.
        for (const auto& keys : RequestedKeys()) firstKeys.push_back(keys.empty() ? 0 : keys.front());
        EXPECT_EQ(firstKeys, row.firstKeys);
    }
}

// The read offers the force read exactly to the endpoints the command serves.
TEST_F(PelagonRead, AnEndpointIsOfferedTheForceReadExactlyWhereItSucceeds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> meterMode;  // the key's value
        bool offered;
    };
    const Case cases[] = {
        {"three-wire encoder", {0}, true},
        {"pulse register", {1}, false},
        {"reed switch", {2}, true},
        {"no mode in the reply", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto keys = TeskarEndpointKeys();
        // Replaces the mode in a copy of the stock keys, so the cases differ in this one value. It
        // has to happen before the keys are played into the device.
        SetKey(keys, PelagonExtendedKey::MeterMode.Value(), c.meterMode);
        PlayTeskarEndpoint(*device, keys);
        device->AttachTo(DeviceEnd());
        const auto read = Read();
        // An ASSERT ends the whole test, not just this case: the list of actions below means
        // nothing after a failed read.
        ASSERT_EQ(read.Status, ResponseStatus::Success) << read.Json();
        bool offered = false;
        for (const auto& action : read.Actions()) offered |= action->Name == "Endpoint.Action.Force-Read";
        EXPECT_EQ(offered, c.offered);

        // Runs against the same attached device without a restart, so the offer and the command
        // are judged on the same keys. For mode 1 the read must not list the action and the
        // command must not succeed; which error it gives is left open.
        IrForceReadCommand forceRead([this] { return NewChannel(); }, TimedEnvironment());
        const auto forced = forceRead.Execute();
        EXPECT_EQ(forced.Status == ResponseStatus::Success, c.offered) << forced.Json();
    }
}

TEST_F(PelagonRead, AProductCodeWithoutReadSetsIsNotSupportedAndNothingIsSentAfterTheIdentity) {
    PlayKavloG2Meter(*device);
    // The keys of a complete meter stay in place and the product code alone is changed, so the
    // refusal can come from nothing but the code.
    device->SetProductCode(0x0701);
    device->AttachTo(DeviceEnd());
    const auto response = Read();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
    EXPECT_EQ(response.Error->Action, "Read");
    EXPECT_TRUE(RequestedKeys().empty());
}

TEST_F(PelagonRead, AMeterSilentAfterItsMainSetEndsTheReadWithAnUnknownError) {
    PlayKavloG2Meter(*device);
    device->AttachTo(DeviceEnd());
    // The identity and the main set are answered, the firmware version is not.
    device->SetSilentAfter(2);
    const auto response = Read();
    EXPECT_EQ(response.Status, ResponseStatus::Error);
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-103");
    // The identity was answered before the silence, so the failed response still names the device.
    EXPECT_EQ(response.Device, "Kavlo G2");
}

// Without the locked keys nothing counts as locked: the read completes.
TEST_F(PelagonRead, AMeterWithoutItsLockedKeysIsReadWhole) {
    auto keys = KavloG2MeterKeys();
    std::erase_if(keys, [](const auto& row) { return row.first == PelagonExtendedKey::SecurityLockedKeys.Value(); });
    PlayKavloG2Meter(*device, keys);
    device->AttachTo(DeviceEnd());
    const auto response = Read();
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_EQ(response.Device, "Kavlo G2");
    // A lower bound, so a further action on the meter does not break this test.
    EXPECT_GE(response.Actions().size(), 4u);
    // Five is the length of MeterSetsFirstKeys: leaving out the locked keys must not cost the read
    // one of its sets.
    EXPECT_EQ(RequestedKeys().size(), 5u);
}

TEST_F(PelagonRead, AMeterOverAPseudoTerminalThroughTheSerialChannel) {
    PlayKavloG2Meter(*device);
    Pty pty;
    device->Serve(pty);
    // The answers now cross a real terminal and take real time, so the test clock is given a real
    // grace before the command starts.
    clock.SetRealGrace(Testing::PeerDeadline);
    IrReadCommand command(
        [&] {
            // The lambda holds pty and clock by reference, which is sound because the command runs
            // while both are in scope.
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock);
        },
        TimedEnvironment());
    const auto response = command.Execute();
    // The device belongs to the fixture and outlives the local pty, so it has to stop serving
    // before the pty is destroyed at the end of the test.
    device->Detach();
    ExpectGolden(MeterReadGolden, response.ToJsonText(JsonForm::Host()));
}

}  // namespace
}  // namespace Varnok::Testing
