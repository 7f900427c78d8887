/*
 * Runs the clock sync, reset, operating mode, zero totalizer and high power commands against
 * simulated devices and checks the response, the state left in the device and the traffic. A
 * typical case calls Restart, prepares one device, attaches it with a Serve method and then calls
 * Run, which builds the command on a channel over the same in-memory line. Preparation has to
 * follow Restart, because Restart replaces the devices. The log, the settings and useSiteSettings
 * outlive a Restart, so they carry over between the cases of one test. The last test repeats one
 * command for each device family over a pseudo-terminal.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/base/ActionConfirmationCode.hpp"
#include "commands/settings/IrClockSync.hpp"
#include "commands/settings/IrDeviceResetCommand.hpp"
#include "commands/settings/IrHighPowerCommand.hpp"
#include "commands/settings/IrOperatingModeCommand.hpp"
#include "commands/settings/IrZeroTotalizerCommand.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/core/Utc.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::ResponseStatus;
using Actions = IrOperatingModeCommand::Actions;
using Bytes = std::vector<uint8_t>;
using Core = Pelagon::PelagonCoreKey;
using Extended = Pelagon::PelagonExtendedKey;
using Reply = SimulatedPelagonDevice::Reply;

const DateTime SyncTime = Utc(2024, 3, 5, 14, 7, 9);
// The value is 762962829: 8830 whole days from 1 January 2000 to 5 March 2024, and 50829 seconds
// for 14:07:09.
constexpr uint32_t SyncDeviceTime = 0x2D79E38D;  // seconds since 2000 of SyncTime
const std::string NotSupported = "This device does not support that action.";

// The three texts are compared exactly, so the double space in some messages and the lower case of
// some actions matter.
struct Expected {
    std::string Code;
    std::string Message;
    std::string Action;
};

// A template, so that it takes the response type of whichever command ran. The ASSERT lines return
// from this helper alone: they keep an absent Error from being dereferenced, but the calling test
// goes on to its next statement.
template <class Response>
void ExpectError(const Response& response, const Expected& expected) {
    ASSERT_EQ(response.Status, ResponseStatus::Error);
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, expected.Code);
    EXPECT_EQ(response.Error->Message, expected.Message);
    EXPECT_EQ(response.Error->Action, expected.Action);
}

// Holds one simulated device of each family, though a case attaches just one of them to the line.
// The default member initializers run before the constructor body, so settings already exists when
// the confirmation code is added.
class SettingCommands : public CommandFixture {
protected:
    SettingCommands() { settings->Add(std::string(ActionConfirmationCode::SettingName), "12345678"); }
    // Detaching here happens while the devices and the base fixture's line still exist; the
    // members of this class are destroyed next, and the base's after them.
    ~SettingCommands() override { Detach(); }

    // The Vor sign-on secrets, the site's confirmation code and a fixed "now".
    CommandEnvironment SettingEnvironment() {
        // The base environment supplies the settings unless useSiteSettings replaces them. The
        // fixed time is what lets a clock sync be compared byte for byte.
        auto environment = Environment();
        if (useSiteSettings) environment.Settings = settings;
        environment.Time = std::make_shared<Services::FixedTimeProvider>(SyncTime);
        return environment;
    }

    // Command is named by the caller and the remaining types are deduced. The arguments go between
    // the channel factory and the environment, so a command without arguments, such as
    // IrClockSync, is built from those two alone.
    template <class Command, class... Arguments>
    auto Run(Arguments... arguments) {
        // The factory reads host when it is called, not when the fixture is built, so a command
        // run after Restart talks over the new line.
        Command command([this] { return LoggedChannel(); }, arguments..., SettingEnvironment());
        return command.Execute();
    }

    std::shared_ptr<Varnok::Communication::ISuspendedCommunications> LoggedChannel() {
        return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, log, clock);
    }

    // Called for all four devices whichever one is attached, and also before any has been, as in
    // the first Restart of a test.
    void Detach() {
        pelagonDevice->Detach();
        zelDevice->Detach();
        vorDevice->Detach();
        lcdDevice->Detach();
    }
    // Fresh devices and detection table: each case as the first of a process.
    void Restart() {
        // The old devices must let go of the old line before both are replaced below.
        Detach();
        MruWakeup::Reset();
        // A line of its own: nothing a device sent unasked is left for the next.
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        // New devices also drop handlers, set outcomes and recorded requests, so the request
        // counts in a case start from zero.
        pelagonDevice = std::make_unique<SimulatedPelagonDevice>();
        zelDevice = std::make_unique<SimulatedZelEndpoint>();
        vorDevice = std::make_unique<SimulatedVorEndpoint>(SimulatedVorEndpoint::TestSignOnWord,
                                                           SimulatedVorEndpoint::TestMasterKeyText());
        lcdDevice = std::make_unique<SimulatedLcdRegister>();
    }

    void ServeMeter(const PelagonKeyTable& keys = KavloG2MeterKeys()) {
        PlayKavloG2Meter(*pelagonDevice, keys);
        pelagonDevice->AttachTo(DeviceEnd());
    }
    // A Kavlo G2 meter for its product codes, else a Teskar endpoint, in the mode given.
    void ServeEndpoint(uint32_t productCode = 0x0600, uint16_t mode = 2) {
        if (Pelagon::Model::ProductCodeModel(productCode).IsKavloG2())
            PlayKavloG2Meter(*pelagonDevice);
        else
            PlayTeskarEndpoint(*pelagonDevice);
        // The product code and mode are set after the Play call, so they have the last word over
        // what it loads, and before attaching, so the first request already sees them.
        pelagonDevice->SetProductCode(productCode);
        // The mode is stored low byte first: 11 becomes 0B 00. StoredMode puts the two bytes
        // together in the same order.
        pelagonDevice->SetValue(Core::OperatingMode.Value(),
                                {static_cast<uint8_t>(mode), static_cast<uint8_t>(mode >> 8)});
        pelagonDevice->AttachTo(DeviceEnd());
    }
    // The device answers every request that names the key with this response code.
    void AnswerKeyWith(uint16_t key, uint16_t responseCode) {
        // This sets the code of the whole reply packet. AcknowledgeKeyWith leaves that code alone
        // and adds a status for the single key, which the commands judge separately. The lambda
        // copies its values because it runs long after this call has returned.
        pelagonDevice->SetHandler(key, [responseCode](const Pelagon::PelagonParameter&, Reply& reply) {
            reply.Packet.ResponseCode = static_cast<Pelagon::PelagonResponseCode>(responseCode);
        });
    }
    void AcknowledgeKeyWith(uint16_t key, uint16_t status) {
        pelagonDevice->SetHandler(key, [key, status](const Pelagon::PelagonParameter&, Reply& reply) {
            reply.KeyAcknowledges.emplace_back(key, status);
        });
    }
    // The requests that named the key, in order.
    std::size_t RequestsWith(uint16_t key) const {
        // Reads count as well as writes, since a request matches as soon as it names the key, and
        // a repeated try counts again. A test that is after writes alone has to look at HasData
        // too.
        const auto requests = pelagonDevice->Requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [key](const auto& request) {
            return request->Parameters.ContainsKey(key);
        }));
    }
    // Empty when the device holds no mode or fewer than two bytes, which keeps the indexing below
    // in range.
    std::optional<uint16_t> StoredMode() const {
        const auto value = pelagonDevice->Value(Core::OperatingMode.Value());
        if (!value || value->size() < 2) return std::nullopt;
        return static_cast<uint16_t>((*value)[0] | (*value)[1] << 8);
    }

    // The defaults describe a firmware the commands accept, so a test names a version just where
    // acceptance is the point.
    void ServeZel(uint8_t major = 1, uint8_t minor = 0, uint8_t type = 0) {
        zelDevice->SetFirmwareVersion(major, minor, type);
        zelDevice->AttachTo(DeviceEnd());
    }
    void ServeVor() {
        vorDevice->SetMemory(0x0213, {0x01});
        vorDevice->AttachTo(DeviceEnd());
    }

    // The whole log line has to match, so the hex must be complete, in upper case and spaced as
    // logged. The log is not renewed by Restart: a match may come from an earlier case of the same
    // test.
    bool Wrote(const std::string& hex) const {
        const auto lines = log->DebugLines();
        return std::find(lines.begin(), lines.end(), "Writing " + hex) != lines.end();
    }

    // When false, commands run with the base environment's settings and without the site's
    // confirmation code added above. Restart does not put it back to true.
    bool useSiteSettings = true;
    std::shared_ptr<Services::InlineSettingsProvider> settings = std::make_shared<Services::InlineSettingsProvider>();
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::unique_ptr<SimulatedPelagonDevice> pelagonDevice = std::make_unique<SimulatedPelagonDevice>();
    std::unique_ptr<SimulatedZelEndpoint> zelDevice = std::make_unique<SimulatedZelEndpoint>();
    std::unique_ptr<SimulatedVorEndpoint> vorDevice = std::make_unique<SimulatedVorEndpoint>(
        SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    std::unique_ptr<SimulatedLcdRegister> lcdDevice = std::make_unique<SimulatedLcdRegister>();
};

// ---------------------------------------------------------------- clock sync

TEST_F(SettingCommands, AZelClockSyncWritesTheTimeAndOnlyAZeroResultSucceeds) {
    struct Case {
        std::optional<uint8_t> Outcome;
        std::optional<Expected> Error;
    };
    // The first row leaves the outcome empty, which the loop turns into 0, the result that counts
    // as success. 0xFE has an error of its own, while 0xFF and the unlisted 0x01 share one.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0xFE, Expected{"DI-132", "Communication error", "SetClock"}},
        {0xFF, Expected{"DI-131", "The 'Clock Sync' command failed", "SetClock"}},
        // A code outside the endpoint's list is no success.
        {0x01, Expected{"DI-131", "The 'Clock Sync' command failed", "SetClock"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Outcome.value_or(0));
        Restart();
        zelDevice->SetOutcome(0x04, c.Outcome.value_or(0));
        ServeZel();
        const auto response = Run<IrClockSync>();
        if (c.Error) {
            ExpectError(response, *c.Error);
        } else {
            EXPECT_EQ(response.Status, ResponseStatus::Success);
            EXPECT_FALSE(response.Error.has_value());
            EXPECT_EQ(zelDevice->Time(), SyncDeviceTime);
        }
    }
    // The four bytes after 04 are SyncDeviceTime with the low byte first: 0x2D79E38D is sent as 8D
    // E3 79 2D. Checking after the loop works because the log keeps the lines of every case.
    EXPECT_TRUE(Wrote("B4 06 04 8D E3 79 2D D4"));
}

TEST_F(SettingCommands, AZelClockSyncAndModeNeedAZelFirmware) {
    struct Case {
        uint8_t Major, Minor, Type;
        bool Served;
    };
    // The rows sit on both sides of a limit: with type 2, version 2.12 is served and 2.11 is not.
    // Type 4 is refused at version 1.4.
    for (const auto& c : {Case{1, 0, 0, true}, Case{2, 12, 2, true}, Case{2, 13, 2, true}, Case{2, 11, 2, false},
                          Case{1, 4, 4, false}}) {
        // Packs the version into one number for the trace: 2, 12, 2 shows as 2122.
        SCOPED_TRACE(c.Major * 1000 + c.Minor * 10 + c.Type);
        Restart();
        ServeZel(c.Major, c.Minor, c.Type);
        const auto clock = Run<IrClockSync>();
        const auto mode = Run<IrOperatingModeCommand>(Actions::Stop);
        if (c.Served) {
            EXPECT_EQ(clock.Status, ResponseStatus::Success);
            EXPECT_EQ(mode.Status, ResponseStatus::Success);
        } else {
            ExpectError(clock, {"DI-135", NotSupported, "Read"});
            ExpectError(mode, {"DI-135", NotSupported, "Read"});
            // The refusal has to come before the order itself: neither the clock request 0x04 nor
            // the mode request 0x1C may have reached the device.
            EXPECT_TRUE(zelDevice->RequestsOf(0x04).empty());
            EXPECT_TRUE(zelDevice->RequestsOf(0x1C).empty());
        }
    }
}

TEST_F(SettingCommands, APelagonClockSyncIsTriedUntilAcceptedOnlyOnTeskarEndpoints) {
    ServeEndpoint();
    EXPECT_EQ(Run<IrClockSync>().Status, ResponseStatus::Success);
    const auto stored = pelagonDevice->Value(Core::CalendarTime.Value());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, (Bytes{0x8D, 0xE3, 0x79, 0x2D}));

    Restart();
    ServeEndpoint();
    AnswerKeyWith(Core::CalendarTime.Value(), 0xFF00);
    ExpectError(Run<IrClockSync>(),
                {"DI-126", "Please make sure that the IR Programming Cable is properly aligned.", "Clock Sync"});
    // The device turned down each of the five tries. A device that is not supported is never
    // asked, which is why the meter below expects a count of 0.
    EXPECT_EQ(RequestsWith(Core::CalendarTime.Value()), 5u);

    Restart();
    ServeMeter();
    ExpectError(Run<IrClockSync>(), {"DI-135", NotSupported, "Read"});
    EXPECT_EQ(RequestsWith(Core::CalendarTime.Value()), 0u);
}

// ---------------------------------------------------------------- reset

TEST_F(SettingCommands, AResetGoesToEveryNewerPlatformProductButTheTeskarEndpoints) {
    struct Case {
        uint32_t ProductCode;
        bool Sent;
    };
    for (const auto& c : {Case{0x0700, true}, Case{0x0999, true}, Case{0x0600, false}, Case{0x0D00, false}}) {
        SCOPED_TRACE(c.ProductCode);
        Restart();
        ServeEndpoint(c.ProductCode);
        const auto response = Run<IrDeviceResetCommand>();
        // The count is exact: a reset that was accepted must not be sent a second time, and a
        // refused product must not see the key at all.
        EXPECT_EQ(RequestsWith(Core::DeviceSoftReset.Value()), c.Sent ? 1u : 0u);
        if (c.Sent)
            EXPECT_EQ(response.Status, ResponseStatus::Success);
        else
            ExpectError(response, {"DI-135", NotSupported, "Read"});
    }
    Restart();
    ServeEndpoint(0x0700);
    // Here the device supports the reset but answers it with an error code, so the error names the
    // action "Device Reset" and not "Read".
    AnswerKeyWith(Core::DeviceSoftReset.Value(), 0x0101);
    ExpectError(Run<IrDeviceResetCommand>(),
                {"DI-126", "Please make sure that the IR Programming Cable is properly aligned.", "Device Reset"});

    Restart();
    ServeZel();
    ExpectError(Run<IrDeviceResetCommand>(), {"DI-135", NotSupported, "Read"});
}

// ---------------------------------------------------------------- operating mode

TEST_F(SettingCommands, APelagonModeIsWrittenOnlyWhereAdmittedAndOnlyWhenItDiffers) {
    struct Case {
        uint32_t ProductCode;
        uint16_t Mode;
        Actions Action;
        std::optional<uint16_t> Written;
        std::optional<Expected> Error;
    };
    // Three outcomes are told apart: a write, a refusal, and success with nothing written because
    // the mode is already right. Starting 0x0D00 at mode 9 succeeds without a write, yet 0x0600 at
    // the same mode 9 is refused, so whether the product admits the action matters even when the
    // mode would not change.
    const Case cases[] = {
        {0x0700, 9, Actions::Hibernate, 11, std::nullopt},  // storage on a Kavlo G2
        {0x0D00, 9, Actions::Hibernate, std::nullopt, Expected{"DI-135", NotSupported, "Read"}},
        {0x0D00, 9, Actions::Start, std::nullopt, std::nullopt},  // already active
        {0x0D00, 2, Actions::Start, 9, std::nullopt},
        {0x0600, 9, Actions::Start, std::nullopt, Expected{"DI-135", NotSupported, "Read"}},
        {0x0600, 9, Actions::Pause, 2, std::nullopt},
        {0x0600, 9, Actions::Stop, 0, std::nullopt},
        {0x0700, 0, Actions::Activate, 9, std::nullopt},
        {0x0700, 9, Actions::TestMode, std::nullopt,
         Expected{"DI-133", "'TestMode' is not a valid operating mode", "SetOperatingMode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.Action) + " on " + std::to_string(c.ProductCode));
        Restart();
        ServeEndpoint(c.ProductCode, c.Mode);
        const auto response = Run<IrOperatingModeCommand>(c.Action);
        const auto writes = pelagonDevice->Requests();
        // A request that names the mode key without data is a read, so naming the key is not
        // enough; a write is a parameter that also carries data.
        const bool wrote = std::any_of(writes.begin(), writes.end(), [](const auto& request) {
            for (const auto& parameter : request->Parameters)
                if (parameter->KeyValue == Core::OperatingMode.Value() && parameter->HasData()) return true;
            return false;
        });
        EXPECT_EQ(wrote, c.Written.has_value());
        if (c.Written) {
            EXPECT_EQ(StoredMode(), c.Written);
        }
        if (c.Error) {
            ExpectError(response, *c.Error);
        } else {
            EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
            EXPECT_EQ(response.ActionType, ToString(c.Action));
        }
    }
}

TEST_F(SettingCommands, APelagonModeWriteIsJudgedByItsKeyAcknowledgement) {
    struct Case {
        uint16_t Status;
        Expected Error;
    };
    for (const auto& c : {Case{0xFF00, {"DI-135", NotSupported, "Read"}},
                          Case{0x0001,
                               {"DI-134", "Operating Mode change failed.  The Operating Mode has not been changed.",
                                "SetOperatingMode"}}}) {
        SCOPED_TRACE(c.Status);
        Restart();
        // The device starts at 9 because Stop asks for 0: with equal modes nothing would be
        // written and there would be no acknowledgement to judge.
        ServeEndpoint(0x0700, 9);
        AcknowledgeKeyWith(Core::OperatingMode.Value(), c.Status);
        ExpectError(Run<IrOperatingModeCommand>(Actions::Stop), c.Error);
    }
}

TEST_F(SettingCommands, AZelModeFollowsTheActionAndActivateIsNoZelMode) {
    struct Case {
        Actions Action;
        std::optional<uint8_t> Mode;
    };
    for (const auto& c :
         {Case{Actions::Start, 2}, Case{Actions::Stop, 0}, Case{Actions::Pause, 1}, Case{Actions::Hibernate, 7},
          Case{Actions::TestMode, 5}, Case{Actions::Activate, std::nullopt}}) {
        SCOPED_TRACE(ToString(c.Action));
        Restart();
        zelDevice->SetOperatingMode(2);
        ServeZel();
        // Taken after the starting mode has been set, so a refused action is measured against that
        // point and not against an assumed count of zero.
        const auto before = zelDevice->ModeChanges().size();
        const auto response = Run<IrOperatingModeCommand>(c.Action);
        if (c.Mode) {
            EXPECT_EQ(response.Status, ResponseStatus::Success);
            EXPECT_EQ(response.ActionType, ToString(c.Action));
            EXPECT_EQ(zelDevice->OperatingMode(), *c.Mode);
        } else {
            ExpectError(response, {"DI-133", "'Activate' is not a valid operating mode", "SetOperatingMode"});
            EXPECT_EQ(zelDevice->ModeChanges().size(), before);
        }
    }
    Restart();
    // The device now answers the mode order with a failure result, which must be reported as an
    // unchanged mode rather than as an unsupported device.
    zelDevice->SetOutcome(0x1C, 0xFF);
    ServeZel();
    ExpectError(
        Run<IrOperatingModeCommand>(Actions::Stop),
        {"DI-134", "Operating Mode change failed.  The Operating Mode has not been changed.", "SetOperatingMode"});
}

TEST_F(SettingCommands, AVorModeDrivesItsRadio) {
    struct Case {
        Actions Action;
        // The expected radio orders in sequence: a pause is a "Stop" followed by a "Pause". An
        // empty list also marks the action that must be refused.
        std::vector<std::string> Orders;
    };
    for (const auto& c : {Case{Actions::Start, {"Start"}}, Case{Actions::Stop, {"Stop"}},
                          Case{Actions::Pause, {"Stop", "Pause"}}, Case{Actions::Hibernate, {}}}) {
        SCOPED_TRACE(ToString(c.Action));
        Restart();
        ServeVor();
        useSiteSettings = false;
        const auto response = Run<IrOperatingModeCommand>(c.Action);
        EXPECT_EQ(vorDevice->RadioOrders(), c.Orders);
        if (c.Orders.empty()) {
            ExpectError(response, {"DI-133", "'Hibernate' is not a valid operating mode", "SetOperatingMode"});
        } else {
            EXPECT_EQ(response.Status, ResponseStatus::Success);
            EXPECT_EQ(response.Device, "Teskar Endpoint");
            // Unlike the Pelagon and Zel answers, a successful Vor answer names no action type.
            EXPECT_FALSE(response.ActionType.has_value());
        }
    }
}

// ---------------------------------------------------------------- zero totalizer

TEST_F(SettingCommands, AKavloZeroCarriesTheSiteCodeMaskedInTheLog) {
    ServeMeter();
    const auto response = Run<IrZeroTotalizerCommand>();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    const auto written = pelagonDevice->Value(Extended::QuorinActionCommand.Value());
    ASSERT_TRUE(written.has_value());
    // The code "12345678" travels as four bytes, two digits in each and the last pair first: 78 56
    // 34 12. A closing 00 makes five bytes after the 05.
    EXPECT_EQ(*written, (Bytes{0x06, 0x05, 0x78, 0x56, 0x34, 0x12, 0x00}));
    // The meter acts on it: every channel's total now reads zero.
    const auto totals = pelagonDevice->Values(0x0030);
    // Without this check an empty list would skip the loop and the test would pass having compared
    // nothing.
    ASSERT_FALSE(totals.empty());
    for (const auto& channel : totals) {
        // A channel is a run of entries, each a type byte, a length byte and the value. An entry
        // 03 08 with its eight bytes takes ten, so the next one starts at 10. An empty value still
        // moves on by two, so the walk ends.
        for (std::size_t at = 0; at + 2 <= channel.size(); at += 2u + channel[at + 1]) {
            const Bytes value(channel.begin() + static_cast<std::ptrdiff_t>(at + 2),
                              channel.begin() + static_cast<std::ptrdiff_t>(at + 2 + channel[at + 1]));
            if (channel[at] == 0x03) {
                EXPECT_EQ(value, Bytes(8, 0x00));
            }
            // This entry is compared as text: its first character must be the digit '0', not a
            // zero byte.
            if (channel[at] == 0x06) {
                EXPECT_EQ(value.front(), '0');
            }
        }
    }
    // The absence of the code is not proof enough, as a log without the write would satisfy it
    // too. One line must show the write with all five bytes after 05 starred, the closing 00
    // included.
    bool masked = false;
    for (const auto& line : log->DebugLines()) {
        EXPECT_EQ(line.find("78 56 34 12"), std::string::npos) << line;
        masked = masked || line.find("02 0F 07 00 06 05 ** ** ** ** **") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

TEST_F(SettingCommands, AKavloZeroIsRefusedBeforeAnyWrite) {
    struct Case {
        const char* Name;
        std::function<void(PelagonKeyTable&)> Change;
        std::optional<std::string> Code;
        Expected Error;
    };
    const auto lockedKeys = [](PelagonKeyTable& keys) {
        // 02 0F are the bytes that stand before the written value in the masked log line of the
        // test above, so the lock names the very key the command would write.
        SetKey(keys, Extended::SecurityLockedKeys.Value(), Bytes{0x02, 0x0F});
    };
    const auto pulseOnly = [](PelagonKeyTable& keys) { SetKey(keys, Extended::QuorinFunctionalType.Value(), {6, 0}); };
    // Takes the row out of the table instead of changing its value: remove_if moves the kept rows
    // forward and erase cuts off the rest.
    const auto untyped = [](PelagonKeyTable& keys) {
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [](const auto& row) { return row.first == Extended::QuorinFunctionalType.Value(); }),
                   keys.end());
    };
    const auto keep = [](PelagonKeyTable&) {};
    const Case cases[] = {
        {"locked", lockedKeys, "12345678", {"DI-135", NotSupported, "Read"}},
        {"no encoder output", pulseOnly, "12345678", {"DI-135", NotSupported, "Read"}},
        {"no functional type", untyped, "12345678", {"DI-135", NotSupported, "Read"}},
        {"no code",
         keep,
         std::nullopt,
         {"DI-103",
          "Unknown Error Encountered: The setting \"VNK.IrCommand.ActionConfirmationCode\" is not configured.",
          "Read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        // The fixture's own settings already hold the code, so a new provider is needed for the
        // case that has none.
        settings = std::make_shared<Services::InlineSettingsProvider>();
        if (c.Code) settings->Add(std::string(ActionConfirmationCode::SettingName), *c.Code);
        auto keys = KavloG2MeterKeys();
        c.Change(keys);
        ServeMeter(keys);
        ExpectError(Run<IrZeroTotalizerCommand>(), c.Error);
        EXPECT_EQ(RequestsWith(Extended::QuorinActionCommand.Value()), 0u);
    }
    // The settings are still the empty ones of the last case. The answer is DI-135 and not DI-103,
    // so an unsuitable device is refused before the missing code is noticed.
    Restart();
    ServeEndpoint(0x0600);
    ExpectError(Run<IrZeroTotalizerCommand>(), {"DI-135", NotSupported, "Read"});
}

TEST_F(SettingCommands, AKavloZeroIsJudgedByTheResponseCode) {
    struct Case {
        uint16_t Code;
        Expected Error;
    };
    // 0xFF00 for the whole reply reads as not supported. 0x0101 is passed on as an unknown error
    // with the code in its text, whereas a device reset reports the same code as DI-126.
    for (const auto& c : {Case{0xFF00, {"DI-135", NotSupported, "Read"}},
                          Case{0x0101, {"DI-103", "Unknown Error Encountered: 0x0101", "Zero Totalizer"}}}) {
        SCOPED_TRACE(c.Code);
        Restart();
        ServeMeter();
        AnswerKeyWith(Extended::QuorinActionCommand.Value(), c.Code);
        ExpectError(Run<IrZeroTotalizerCommand>(), c.Error);
    }
}

TEST_F(SettingCommands, ARegisterZeroIsJudgedByTheRegistersAnswer) {
    struct Case {
        uint8_t Outcome;
        std::optional<Expected> Error;
    };
    const Case cases[] = {
        {6, std::nullopt},
        {10, Expected{"DI-153", "Cannot program meter.  Device locked.", "zero totalizer"}},
        {98, Expected{"DI-154", "Communication error.  Please try again.", "Drissel LCD Zero Totalizer"}},
        {99,
         Expected{"DI-155", "An unknown error has occurred. The command returned 99", "Drissel LCD Zero Totalizer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Outcome);
        Restart();
        // Both readings start away from zero, so a register that was left untouched could not
        // match the zeroed block below.
        Communication::LCDRegister::Model::MeterReading reading;
        reading.Reading = 1234567;
        reading.ReverseReading = 89;
        lcdDevice->Register().Store(reading);
        lcdDevice->Register().SetProgramOutcome(c.Outcome);
        lcdDevice->AttachTo(DeviceEnd());
        const auto response = Run<IrZeroTotalizerCommand>();
        if (c.Error) {
            ExpectError(response, *c.Error);
        } else {
            EXPECT_EQ(response.Status, ResponseStatus::Success);
            // A second register that stores a default reading supplies the expected block, so the
            // test does not depend on how a reading is laid out in bytes.
            SimulatedRegister zeroed;
            zeroed.Store(Communication::LCDRegister::Model::MeterReading{});
            EXPECT_EQ(lcdDevice->Register().Block(SimulatedRegister::MeterReadingBlock),
                      zeroed.Block(SimulatedRegister::MeterReadingBlock));
        }
    }
}

// ---------------------------------------------------------------- high power

TEST_F(SettingCommands, HighPowerIsAVorOrder) {
    useSiteSettings = false;
    ServeVor();
    EXPECT_EQ(Run<IrHighPowerCommand>().Status, ResponseStatus::Success);
    EXPECT_EQ(vorDevice->RadioOrders(), (std::vector<std::string>{"HighPower"}));

    // The Vor has to leave the line before the Zel takes it, and the Zel must be recognised
    // afresh.
    Restart();
    ServeZel();
    ExpectError(Run<IrHighPowerCommand>(), {"DI-135", NotSupported, "Read"});
}

// ---------------------------------------------------------------- over a pseudo-terminal

TEST_F(SettingCommands, EachFamilyOverAPseudoTerminal) {
    clock.SetRealGrace(Testing::SilentLineGrace);
    // The factory holds the terminal by reference and opens it by name, so the commands must
    // finish while the Pty of the enclosing block is alive. These channels get no log, so the
    // checks rest on the status and the device's state.
    const auto overPty = [this](Pty& pty, const std::function<ResponseStatus(ComsFactory)>& run) {
        return run([this, &pty] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock);
        });
    };
    const auto clockSync = [this](ComsFactory factory) {
        return IrClockSync(std::move(factory), SettingEnvironment()).Execute().Status;
    };
    {
        Pty pty;
        zelDevice->Serve(pty);
        EXPECT_EQ(overPty(pty, clockSync), ResponseStatus::Success);
        // The device stops serving before its state is read and before the terminal is destroyed
        // at the end of the block.
        zelDevice->Detach();
        EXPECT_EQ(zelDevice->Time(), SyncDeviceTime);
    }
    // Restart is not used in this test, so the detection state is cleared by hand between
    // families; otherwise the next command would start from what was learnt about the previous
    // device.
    MruWakeup::Reset();
    {
        PlayTeskarEndpoint(*pelagonDevice);
        Pty pty;
        pelagonDevice->Serve(pty);
        EXPECT_EQ(overPty(pty, clockSync), ResponseStatus::Success);
        pelagonDevice->Detach();
    }
    MruWakeup::Reset();
    {
        vorDevice->SetMemory(0x0213, {0x01});
        Pty pty;
        vorDevice->Serve(pty);
        // This stays false for the register block below as well, so its zeroing succeeds without
        // the site settings.
        useSiteSettings = false;
        EXPECT_EQ(overPty(pty,
                          [this](ComsFactory factory) {
                              return IrHighPowerCommand(std::move(factory), SettingEnvironment()).Execute().Status;
                          }),
                  ResponseStatus::Success);
        vorDevice->Detach();
        EXPECT_EQ(vorDevice->RadioOrders(), (std::vector<std::string>{"HighPower"}));
    }
    MruWakeup::Reset();
    {
        // The register starts from a default reading, so its block could not show that it was
        // zeroed; the status alone is checked.
        lcdDevice->Register().Store(Communication::LCDRegister::Model::MeterReading{});
        Pty pty;
        lcdDevice->Serve(pty);
        EXPECT_EQ(overPty(pty,
                          [this](ComsFactory factory) {
                              return IrZeroTotalizerCommand(std::move(factory), SettingEnvironment()).Execute().Status;
                          }),
                  ResponseStatus::Success);
        lcdDevice->Detach();
    }
}

}  // namespace
}  // namespace Varnok::Testing
