/*
 * Read commands run against simulated devices on the in-memory line, and the response envelope is
 * checked for status, error code, message and identity. Run hands the command a factory that wraps
 * a fresh channel in a watched one and keeps it, so a test can afterwards count how often the
 * command disposed it. A device has to be attached to the far end before the run; with none
 * attached, the line stays silent.
 */
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/WatchedChannel.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "core/Exceptions.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::ReadResponse;
using Ostrel::ViewModel::ResponseStatus;
using Bytes = std::vector<uint8_t>;

// Ten status bytes of a Zel endpoint of this type.
Bytes ZelStatus(uint8_t endpointType) {
    // The endpoint type sits in the second byte; the others stay zero.
    Bytes status(10, 0x00);
    status[1] = endpointType;
    return status;
}

class CommandBase : public CommandFixture {
protected:
    // The channel is stored from inside the factory because the command decides when to open it.
    // Keeping a shared pointer lets the disposal count be read after the command itself is gone.
    template <class Command>
    ReadResponse Run() {
        Command command(
            [this] {
                last = std::make_shared<WatchedChannel>(NewChannel());
                return last;
            },
            Environment());
        return command.Execute();
    }

    // For runs that got a channel and then failed. The channel must have been disposed exactly
    // once, so neither a leak nor a second disposal passes. An ASSERT that fails here leaves only
    // this helper, not the calling test.
    void ExpectError(const ReadResponse& response, const char* code) {
        EXPECT_EQ(response.Status, ResponseStatus::Error);
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, code);
        EXPECT_EQ(response.Error->Action, "Read");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->disposals, 1);
    }

    std::shared_ptr<WatchedChannel> last;
};

// No channel exists in these cases, so the checks are written out here instead of using
// ExpectError, which wants a disposed one.
TEST_F(CommandBase, AFactoryThatFailsEndsInItsCodedError) {
    struct Case {
        std::function<ChannelPtr()> factory;
        const char* code;
        const char* message;
    };
    const std::vector<Case> cases{
        {[]() -> ChannelPtr { throw IOException("Access to the port is denied."); }, "DI-100",
         "Unable to open communications. Ensure other applications are not using the same COM port"},
        {[]() -> ChannelPtr { throw Exception("boom"); }, "DI-103", "Unknown Error Encountered: boom"},
        {[]() -> ChannelPtr { throw TimeoutException(); }, "DI-102", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        IrReadCommand command(c.factory, Environment());
        const auto response = command.Execute();
        EXPECT_EQ(response.Status, ResponseStatus::Error);
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, c.code);
        EXPECT_EQ(response.Error->Action, "Read");
        if (c.message != nullptr) {
            EXPECT_EQ(response.Error->Message, c.message);
        }
    }
}

TEST_F(CommandBase, AGasZelEndpointIsUnsupported) {
    SimulatedZelEndpoint zel;
    zel.SetStatus(0, ZelStatus(5));  // GasRemote
    zel.AttachTo(DeviceEnd());
    const auto response = Run<IrReadCommand>();
    ExpectError(response, "DI-109");
    EXPECT_EQ(response.Error->Message,
              "Unsupported device detected. Please ensure that the device is compatible with software.");
}

TEST_F(CommandBase, ATimeoutReadingTheFirmwareVersionIsDI102) {
    SimulatedZelEndpoint zel;
    // Ten faults in a row keep the endpoint silent if the command repeats its request.
    zel.FailNext(SimulatedZelEndpoint::Fault::Silent, 10);
    zel.AttachTo(DeviceEnd());
    ExpectError(Run<IrReadCommand>(), "DI-102");
}

TEST_F(CommandBase, FamiliesWithoutABodyEndInDI135) {
    {
        SimulatedLcdRegister lcd;
        lcd.AttachTo(DeviceEnd());
        ExpectError(Run<IrForceReadCommand>(), "DI-135");
    }
    // The fixture resets the detection table only before and after a whole test, so the second run
    // needs its own reset to start without what the first one detected.
    MruWakeup::Reset();
    DeviceEnd().AddDataReceived([](Communication::IRawCommunications& device, const auto& e) {
        const Bytes extendedZel{0x4B, 0x04, 0x00, 0x00, 0x02, 0x04, 0x55};
        // Only data ending in 0x95 gets the reply, and the empty check must come first because
        // back() on an empty container is undefined.
        if (!e.Value.empty() && e.Value.back() == 0x95) device.Write(extendedZel);
    });
    ExpectError(Run<IrReadCommand>(), "DI-135");
}

TEST_F(CommandBase, ANewerPlatformDeviceWithoutAProductCodeIsAnError) {
    SimulatedPelagonDevice device;
    // A handler that does nothing takes the place of the one that would answer this key.
    device.SetHandler(0x0004, [](const auto&, auto&) {});  // the product code is never answered
    device.AttachTo(DeviceEnd());
    const auto response = Run<IrReadCommand>();
    ExpectError(response, "DI-103");
    EXPECT_EQ(response.Error->Message, "Unknown Error Encountered: The device reported no product code.");
    EXPECT_FALSE(response.Device.has_value());
}

TEST_F(CommandBase, AZelIdentityFillsTheEnvelope) {
    SimulatedZelEndpoint zel;
    zel.SetSerialNumber(0, 12345678);
    zel.SetStatus(0, ZelStatus(1));  // KPX
    zel.AttachTo(DeviceEnd());
    const auto response = Run<IrForceReadCommand>();
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_EQ(response.SerialNumber, 12345678u);
    // Endpoint type 1 in the status comes out as product code 0x401.
    EXPECT_EQ(response.ProductCode, 0x401u);
    // Success, too, must dispose the channel exactly once.
    EXPECT_EQ(last->disposals, 1);
}

TEST_F(CommandBase, AVorEndpointRefusingTheSignOnIsNamedSoNotACableFault) {
    // A key derived from another master key than the host's.
    const std::string otherMasterKey(96, '0');
    // The sign-on word is the test one, so the refusal comes from the key alone.
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, otherMasterKey);
    vor.AttachTo(DeviceEnd());
    const auto response = Run<IrReadCommand>();
    // The same code as a silent line; only the message tells the two apart.
    ExpectError(response, "DI-102");
    EXPECT_EQ(response.Error->Message,
              "A Vor endpoint answered but refused the sign-on. Please check the settings "
              "VNK.TeskarVorWakeUpSender.SignOnWord and VNK.LegacyPasswordGenerator.MasterKey.");
    EXPECT_EQ(response.Error->Data, std::nullopt);
    // Never the settings' values.
    const auto json = response.Json();
    EXPECT_EQ(json.find(SimulatedVorEndpoint::TestSignOnWord), std::string::npos);
    EXPECT_EQ(json.find(SimulatedVorEndpoint::TestMasterKeyText()), std::string::npos);
}

TEST_F(CommandBase, NoFamilyAnsweringIsACableFault) {
    // Nothing is attached to the device end, so every wake-up goes unanswered.
    const auto response = Run<IrReadCommand>();
    ExpectError(response, "DI-102");
    EXPECT_EQ(response.Error->Message,
              "Communication timed out. Please ensure that the IR Programming Cable is properly aligned. If aligned "
              "properly, check that you are using the correct COM port.");
}

TEST_F(CommandBase, CancelBeforeExecuteDoesNotAffectTheRun) {
    // Built directly instead of through Run, because the flag is read from the command after it
    // has executed.
    IrReadCommand command([this] { return NewChannel(); }, Environment());
    command.Cancel();
    EXPECT_TRUE(command.cancel());
    command.Execute();
    // Execute clears a cancel that was set before it. The response is ignored, since no device is
    // attached and only the flag matters.
    EXPECT_FALSE(command.cancel());
}

}  // namespace
}  // namespace Varnok::Testing
