/*
 * Runs valve move, re-home and storage-mode commands from start to finish against simulated
 * Pelagon and Zel devices, and checks the response, the orders the valve received, the log and the
 * time spent. A test serves a device on the host's in-memory pair, then runs a command that opens
 * its own logged channel on that pair and gets the fixture's settings. Time comes from a shared
 * clock that records sleeps, so waits of many minutes are measured without being lived through.
 * Poll callbacks on the valves let a test cancel or take a reading at an exact point. Tests with
 * several cases rebuild the devices between them, while the log and the clock carry on.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/CommandFixture.hpp"
#include "commands/DeviceCommandTable.hpp"
#include "commands/datalog/IrDataLogCommand.hpp"
#include "commands/valve/IrValveHomingCommand.hpp"
#include "commands/valve/IrValveMovementCommand.hpp"
#include "commands/valve/IrValveStorageModeCommand.hpp"
#include "commands/valve/PelagonValve.hpp"
#include "commands/valve/ZelValve.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/endpoint/SimulatedZelValve.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/platform/SimulatedPelagonValve.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::Models::Valve;
using Ostrel::ViewModel::ResponseStatus;
using Ostrel::ViewModel::ValveActionResponse;
using Bytes = std::vector<uint8_t>;
using Answer = SimulatedPelagonValve::CommandAnswer;

// The numeric form of the text the fixture's constructor stores as the setting. The two must stay
// equal, because the re-home test gives this one to the valve and the other to the command.
constexpr uint32_t RehomeCode = 0xA1B2C3D4;

// What a failed response must hold. The default action suits the movement errors, so a case names
// an action only where the failure belongs to another step, such as "Read".
struct Expected {
    std::string Code;
    std::string Message;
    std::string Action = "Valve Movement";
};

// A valve command against a simulated valve over the serial channel, with
// the channel's block log kept.
class ValveCommands : public CommandFixture {
protected:
    // With the code present from the start, a re-home test needs no setup of its own; the test of
    // a bad code adds another value under the same key.
    ValveCommands() { settings->Add(std::string(IrValveHomingCommand::RehomeCodeSetting), "A1B2C3D4"); }
    // This body runs before the members are destroyed. They go in reverse order of declaration,
    // each valve ahead of the device it is installed on, so the devices are detached while their
    // valves still exist.
    ~ValveCommands() override {
        pelagonDevice->Detach();
        zelDevice->Detach();
    }

    // Fresh devices and detection table: each case as the first of a process.
    void Restart() {
        // The old devices are detached before the pair and the devices themselves are replaced.
        // The valves of the last case stay until the next Serve call replaces them, and the log,
        // the settings and the clock are not reset at all.
        pelagonDevice->Detach();
        zelDevice->Detach();
        // The wake-up state is static and outlives both the devices and the channel, so without
        // this reset a case would start with what the last one left there.
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        pelagonDevice = std::make_unique<SimulatedPelagonDevice>();
        zelDevice = std::make_unique<SimulatedZelEndpoint>();
    }

    // Reads the settings pointer at each call, so a test may swap the provider and the next
    // command it builds sees the new one.
    CommandEnvironment ValveEnvironment() {
        auto environment = Environment();
        environment.Settings = settings;
        return environment;
    }

    // Each call builds a new channel, but over the current host pair and the one log, so a command
    // run after Restart reaches the new device and its lines join those of earlier cases.
    std::shared_ptr<Varnok::Communication::ISuspendedCommunications> LoggedChannel() {
        return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, log, clock);
    }

    // The command lives only for this call. A test that has to cancel from a poll callback builds
    // the command itself, so that the callback can reach it.
    ValveActionResponse Move(Valve::Positions position) {
        IrValveMovementCommand command([this] { return LoggedChannel(); }, position, ValveEnvironment());
        return command.Execute();
    }
    // Serves the commands that take no position: any type built from a channel factory and an
    // environment will do.
    template <class Command>
    ValveActionResponse Run() {
        Command command([this] { return LoggedChannel(); }, ValveEnvironment());
        return command.Execute();
    }

    // The Teskar endpoint with a valve behind it, on the in-memory pair.
    SimulatedPelagonValve& ServePelagonValve(SimulatedPelagonValve::Settings valveSettings = {},
                                             std::optional<uint16_t> hostStatus = std::nullopt,
                                             std::optional<uint8_t> position = std::nullopt) {
        // The endpoint and its valve must be given the same keys, hence the one local for both.
        const auto keys = TeskarValveEndpointKeys();
        PlayTeskarValveEndpoint(*pelagonDevice, keys);
        pelagonValve = std::make_unique<SimulatedPelagonValve>(keys, valveSettings);
        // Status word and position are put in place before the valve is installed and the device
        // attached, so the first read a command makes already finds them.
        if (hostStatus) pelagonValve->SetHostStatus(*hostStatus);
        if (position) pelagonValve->SetPosition(*position);
        pelagonValve->Install(*pelagonDevice);
        pelagonDevice->AttachTo(DeviceEnd());
        // The fixture owns the valve, so this reference holds only until the next call replaces
        // it.
        return *pelagonValve;
    }

    // The Zel valve endpoint (open, in test mode), on the in-memory pair.
    SimulatedZelValve& ServeZelValve(SimulatedZelValve::Settings valveSettings = {}) {
        zelDevice->PlayValve(9000123);
        zelValve = std::make_unique<SimulatedZelValve>(valveSettings);
        zelValve->Install(*zelDevice);
        zelDevice->AttachTo(DeviceEnd());
        return *zelValve;
    }

    // Needs a whole debug line to match, so a frame with one byte more or less does not count. The
    // search covers the entire log, including cases before a Restart.
    bool Wrote(const std::string& hex) const {
        const auto lines = log->DebugLines();
        return std::find(lines.begin(), lines.end(), "Writing " + hex) != lines.end();
    }
    // Looks for a part of any entry at any level, which suits proving that a secret appears
    // nowhere.
    bool Logged(const std::string& text) const {
        for (const auto& entry : log->Entries())
            if (entry.Text.find(text) != std::string::npos) return true;
        return false;
    }

    // A failed ASSERT leaves only this helper and the calling test goes on. Within it, the check
    // that an error exists protects the dereferences that follow.
    static void ExpectError(const ValveActionResponse& response, const Expected& expected) {
        ASSERT_EQ(response.Status, ResponseStatus::Error);
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, expected.Code);
        EXPECT_EQ(response.Error->Message, expected.Message);
        EXPECT_EQ(response.Error->Action, expected.Action);
    }

    std::shared_ptr<Services::InlineSettingsProvider> settings = std::make_shared<Services::InlineSettingsProvider>();
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::unique_ptr<SimulatedPelagonDevice> pelagonDevice = std::make_unique<SimulatedPelagonDevice>();
    std::unique_ptr<SimulatedPelagonValve> pelagonValve;
    std::unique_ptr<SimulatedZelEndpoint> zelDevice = std::make_unique<SimulatedZelEndpoint>();
    std::unique_ptr<SimulatedZelValve> zelValve;
};

// ---------------------------------------------------------------- newer platform

TEST_F(ValveCommands, APelagonMoveTargetsThePositionTheStatusWordAllowsAndWaitsForTheValve) {
    struct Case {
        Valve::Positions Position;
        uint16_t HostStatus;
        uint8_t Target;
    };
    // The same Partial request ends at 18 under status word 0x0020 and at 11 under 0x0005, so the
    // target comes from the word the device reports. Restricted goes to 0.
    for (const auto& c : {Case{Valve::Positions::Partial, 0x0020, 18}, Case{Valve::Positions::Partial, 0x0005, 11},
                          Case{Valve::Positions::Restricted, 0x0020, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.Target));
        Restart();
        auto& valve = ServePelagonValve({}, c.HostStatus);
        clock.ClearSleeps();
        const auto response = Move(c.Position);
        EXPECT_EQ(response.Status, ResponseStatus::Success);
        EXPECT_FALSE(response.Error.has_value());
        EXPECT_EQ(valve.Position(), c.Target);
        ASSERT_EQ(valve.Commands().size(), 1u);
        // Sub-key 0x19, one byte of length, then the target.
        EXPECT_EQ(valve.Commands()[0], (Bytes{0x19, 0x01, c.Target}));
    }
    // Key 0x0701 holding sub-key 0x19 with 18, under CRC-32.
    EXPECT_TRUE(Wrote("A5 0F 0B A0 01 07 03 00 19 01 12 10 1C 39 37"));
}

TEST_F(ValveCommands, APelagonMoveWaitsWhatTheAcknowledgementAsksThenPollsEverySecond) {
    SimulatedPelagonValve::Settings valveSettings;
    // The acknowledgement's figure is scaled and added to a fixed base: 10 * 1024 + 25000 = 35240
    // ms, the sum checked below.
    valveSettings.MinWait = 10;
    auto& valve = ServePelagonValve(valveSettings, 0x0005);
    // The pauses from the command taken to the first status poll.
    std::size_t from = 0;
    std::vector<int64_t> pauses;
    // Poll 0 is the valve taking the command and poll 1 the first status poll. Marking the sleep
    // count at 0 and copying from there at 1 isolates the pauses between the two.
    valve.OnPoll([&](int poll) {
        const auto sleeps = clock.Sleeps();
        if (poll == 0) from = sleeps.size();
        if (poll == 1) pauses.assign(sleeps.begin() + static_cast<std::ptrdiff_t>(from), sleeps.end());
    });
    const auto response = Move(Valve::Positions::Partial);
    ASSERT_EQ(response.Status, ResponseStatus::Success);
    // The wait asked for, in slices of a second at most (each reads the
    // cancel flag), then the first poll's pause.
    std::size_t waited = 0;
    int64_t sum = 0;
    while (waited < pauses.size() && sum < 35240) sum += pauses[waited++];
    EXPECT_EQ(sum, 35240);
    EXPECT_TRUE(std::all_of(pauses.begin(), pauses.begin() + static_cast<std::ptrdiff_t>(waited),
                            [](int64_t pause) { return pause <= 1000; }));
    // At least one pause must be left after the wait, or the index below would run off the end.
    ASSERT_LT(waited, pauses.size());
    EXPECT_EQ(pauses[waited], 1000);
    EXPECT_EQ(clock.Sleeps().back(), 1000);  // settling once the valve is there
}

// The host's cancel reaches the wait and the polls as it reaches the Zel
// valve's: the port is free within a second, the move failed unless the
// last poll found the valve there.
TEST_F(ValveCommands, ACancelEndsThePelagonWaitOrPollsWithinASecond) {
    // Each case cancels at one point of the move: in the wait, between polls, or at the poll that
    // sees the valve arrive.
    struct Case {
        const char* name;
        uint16_t MinWait;
        std::optional<int> PollsToArrive;
        int CancelAt;  // 0: when the valve takes the command; n: at its n-th status poll
        bool Moved;
    };
    const Case cases[] = {
        {"in a wait of nine minutes", 500, 2, 0, false},
        {"while the valve does not move", 0, std::nullopt, 2, false},
        {"at the poll that finds the valve there", 0, 2, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        SimulatedPelagonValve::Settings valveSettings;
        // A MinWait of 500 gives 500 * 1024 + 25000 = 537000 ms, just under nine minutes. With 0
        // the base of 25 seconds still comes before the first poll.
        valveSettings.MinWait = c.MinWait;
        valveSettings.PollsToArrive = c.PollsToArrive;
        auto& valve = ServePelagonValve(valveSettings);
        // Built here and not through Move, because the poll callback has to call Cancel on it
        // while Execute is running.
        IrValveMovementCommand command([this] { return LoggedChannel(); }, Valve::Positions::Restricted,
                                       ValveEnvironment());
        std::optional<Services::Milliseconds> cancelledAt;
        int polls = 0;
        valve.OnPoll([&](int poll) {
            polls = poll;
            if (poll != c.CancelAt) return;
            command.Cancel();
            cancelledAt = clock.Now();
        });
        const auto response = command.Execute();
        if (c.Moved)
            EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        else
            ExpectError(response, {"DI-108", "Valve movement failed"});
        ASSERT_TRUE(cancelledAt.has_value());
        EXPECT_LE(clock.Now() - *cancelledAt, PelagonValve::SettleAfterArrival);
        // The last poll seen is the one that cancelled, so none followed it. In the first case
        // that is 0: the status was never polled.
        EXPECT_EQ(polls, c.CancelAt);
    }
}

// A valve that stops answering once it has its order: the cancel reaches the
// poll's reads, not only the pause between polls, which a silent valve would
// hold for many seconds. A re-home cancelled before the valve stands open is
// no success, though an earlier poll brought a sound status word.
TEST_F(ValveCommands, ACancelReachesThePollOfAValveThatStoppedAnswering) {
    // Puts the cancel half a second into a read that gets no answer, well away from the pause
    // before it.
    constexpr Services::Milliseconds CancelInto{500};
    std::unique_ptr<Services::ITimer> timer;
    std::unique_ptr<IrCommand<ValveActionResponse>> command;
    std::optional<Services::Milliseconds> cancelledAt;
    // Cancels once the poll that gets no answer has been reading for a while.
    const auto cancelAfter = [&](Services::Milliseconds due) {
        // The timer is started from a poll callback, so its time counts from that poll: the pause
        // still to come, then the offset into the silent read. It reaches the command through the
        // outer pointer, which is set by then.
        timer = clock.StartTimer(due + CancelInto, Services::Milliseconds(0), [&] {
            command->Cancel();
            cancelledAt = clock.Now();
        });
    };
    struct Case {
        const char* name;
        std::function<void()> serve;
        bool Rehome = false;
    };
    // The valve answers one poll and never arrives, so the second poll starts one pause later and
    // hangs. That first answer matters for the re-home, which could otherwise be judged by the
    // status it brought.
    const auto silentFromTheSecondZelPoll = [&](uint8_t position) {
        SimulatedZelValve::Settings valveSettings;
        valveSettings.Position = position;
        valveSettings.PollsToArrive = std::nullopt;
        valveSettings.PollsAnswered = 1;
        ServeZelValve(valveSettings).OnPoll([&](int poll) {
            if (poll == 1) cancelAfter(ZelValve::PollPause);
        });
    };
    const Case cases[] = {
        {"newer platform, silent from the first poll",
         [&] {
             auto& valve = ServePelagonValve();
             // Set after the valve is installed, so that this handler is the one in force when the
             // first status poll comes. The order itself is still acknowledged.
             pelagonDevice->SetHandler(
                 Pelagon::PelagonExtendedKey::ForceMeterRead.Value(),
                 [](const Pelagon::PelagonParameter&, SimulatedPelagonDevice::Reply& reply) { reply.Silent = true; });
             // The first poll starts after the wait the valve asks for and a poll's pause.
             valve.OnPoll([&](int poll) {
                 if (poll == 0) cancelAfter(PelagonValve::BaseWait + PelagonValve::PollPause);
             });
         }},
        {"Zel edition, silent from the second poll", [&] { silentFromTheSecondZelPoll(100); }},
        {"Zel re-home, silent from the second poll", [&] { silentFromTheSecondZelPoll(40); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        cancelledAt.reset();
        // The device is served before the command exists. That is sound because the callbacks
        // touch the command only once it is executing.
        c.serve();
        if (c.Rehome)
            command = std::make_unique<IrValveHomingCommand>([this] { return LoggedChannel(); }, ValveEnvironment());
        else
            command = std::make_unique<IrValveMovementCommand>([this] { return LoggedChannel(); },
                                                               Valve::Positions::Restricted, ValveEnvironment());
        const auto response = command->Execute();
        ExpectError(response, {"DI-108", "Valve movement failed"});
        ASSERT_TRUE(cancelledAt.has_value());
        EXPECT_LE(clock.Now() - *cancelledAt, Services::Milliseconds(1000));
        // The timer goes first, since its callback dereferences the command released on the next
        // line.
        timer.reset();
        command.reset();
    }
}

// A wait the device sets beyond the site's deadline is none: the command
// fails as soon as the valve asks for it, and the port is free.
TEST_F(ValveCommands, APelagonValveThatAsksForAWaitPastTheDeadlineFailsAtOnce) {
    // The limits sit on either side of the default: 854 * 1024 + 25000 = 899496 ms fits in 900000,
    // while 855 gives 900520 and does not. Under a deadline of 1200 seconds 855 fits again, and
    // under 30 seconds even 10, which makes 35240 ms, is too long.
    struct Case {
        const char* name;
        uint16_t MinWait;
        std::optional<std::string> Deadline;  // seconds; none: the default 900
        bool Served;
    };
    const Case cases[] = {
        {"just inside the default", 854, std::nullopt, true},
        {"just past the default", 855, std::nullopt, false},
        {"the longest a device can ask, 18.6 hours", 65535, std::nullopt, false},
        {"inside a longer deadline", 855, "1200", true},
        {"past a shorter deadline", 10, "30", false},
    };
    for (const auto& c : cases) {
        for (const bool rehome : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rehome ? ", re-home" : ", move"));
            Restart();
            // Restart keeps the settings, so a new provider is needed to drop the deadline of the
            // last case. The re-home code then has to be added again.
            settings = std::make_shared<Services::InlineSettingsProvider>();
            settings->Add(std::string(IrValveHomingCommand::RehomeCodeSetting), "A1B2C3D4");
            if (c.Deadline) settings->Add("VNK.AsyncIrCommand.Deadline", *c.Deadline);
            SimulatedPelagonValve::Settings valveSettings;
            valveSettings.MinWait = c.MinWait;
            // From 40 both commands have somewhere to go: the move to 0 and the re-home to 100.
            auto& valve = ServePelagonValve(valveSettings, std::nullopt, 40);
            std::optional<Services::Milliseconds> takenAt;
            int polls = 0;
            valve.OnPoll([&](int poll) {
                polls = poll;
                if (poll == 0) takenAt = clock.Now();
            });
            const auto response = rehome ? Run<IrValveHomingCommand>() : Move(Valve::Positions::Restricted);
            // Holds for the refused cases too: the wait is known only from the acknowledgement, so
            // the order has already gone out once when the command gives up.
            EXPECT_EQ(valve.Commands().size(), 1u);
            if (c.Served) {
                EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
                continue;
            }
            // Widened to 64 bits before the arithmetic. The longest case is 65535 * 1024 + 25000 =
            // 67132840 ms.
            const int64_t wait = int64_t{c.MinWait} * 1024 + 25000;
            const int64_t deadline = std::stoll(c.Deadline.value_or("900")) * 1000;
            ExpectError(response, {"DI-108", fmt::format("The valve asks for a wait of {} ms, longer than the {} ms a "
                                                         "command may take (VNK.AsyncIrCommand.Deadline).",
                                                         wait, deadline)});
            ASSERT_TRUE(takenAt.has_value());
            EXPECT_LT(clock.Now() - *takenAt, Services::Milliseconds(1000));
            // Still 0, the value from taking the command: the failure comes before any status
            // poll.
            EXPECT_EQ(polls, 0);
        }
    }
}

// A plain acknowledgement ends the command on the first try, while silence is tried five times.
// The move's messages end with a full stop and the re-home's do not, so each case carries both.
TEST_F(ValveCommands, APelagonCommandWithoutTheDeferredAcknowledgementFails) {
    struct Case {
        Answer How;
        std::size_t Tries;
        Expected Move;
        Expected Rehome;
    };
    const Case cases[] = {
        {Answer::PlainAcknowledge,
         1,
         {"DI-122", "Invalid response to the command."},
         {"DI-133", "Invalid response to the command"}},
        {Answer::Silent, 5, {"DI-128", "No response to the command."}, {"DI-128", "No response to the command"}},
    };
    for (const auto& c : cases) {
        for (const bool rehome : {false, true}) {
            SCOPED_TRACE(c.Move.Code + (rehome ? " re-home" : " move"));
            // No Restart here: the same device is detached so that ServePelagonValve can attach it
            // to the same pair again with a new valve.
            pelagonDevice->Detach();
            MruWakeup::Reset();
            SimulatedPelagonValve::Settings valveSettings;
            valveSettings.Answer = c.How;
            auto& valve = ServePelagonValve(valveSettings);
            // The clock keeps its sleeps from case to case, and the count below must see only
            // those of this command.
            clock.ClearSleeps();
            const auto response = rehome ? Run<IrValveHomingCommand>() : Move(Valve::Positions::Restricted);
            ExpectError(response, rehome ? c.Rehome : c.Move);
            EXPECT_EQ(valve.Commands().size(), c.Tries);
            const auto sleeps = clock.Sleeps();
            // One second after each try.
            EXPECT_EQ(static_cast<std::size_t>(std::count(sleeps.begin(), sleeps.end(), 1000)), c.Tries);
        }
    }
}

// Two failures that must stay apart: a request for the position already held is refused without an
// order, while a valve that never arrives fails after the order was sent.
TEST_F(ValveCommands, APelagonValveAlreadyThereOrStuckFails) {
    auto& valve = ServePelagonValve();  // open
    ExpectError(Move(Valve::Positions::Open), {"DI-124", "The valve is at the requested position."});
    EXPECT_TRUE(valve.Commands().empty());

    Restart();
    SimulatedPelagonValve::Settings stuck;
    stuck.PollsToArrive = std::nullopt;
    // This call destroys the first valve, so the reference taken above must not be used from here
    // on.
    auto& still = ServePelagonValve(stuck);
    ExpectError(Move(Valve::Positions::Restricted), {"DI-108", "Valve movement failed"});
    EXPECT_EQ(still.Position(), 100);
}

TEST_F(ValveCommands, APelagonRehomeCarriesTheSiteCodeAndNoLogShowsIt) {
    SimulatedPelagonValve::Settings valveSettings;
    valveSettings.RehomeCode = RehomeCode;
    auto& valve = ServePelagonValve(valveSettings, std::nullopt, 11);
    const auto response = Run<IrValveHomingCommand>();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    EXPECT_EQ(valve.Position(), 100);
    ASSERT_EQ(valve.Commands().size(), 1u);
    // Sub-key 0xD7, a length of 4, then the code with its lowest byte first: 0xA1B2C3D4 goes out
    // as D4 C3 B2 A1.
    EXPECT_EQ(valve.Commands()[0], (Bytes{0xD7, 0x04, 0xD4, 0xC3, 0xB2, 0xA1}));
    // The frame is still logged with its sub-key and length, only the four code bytes being
    // masked. The two checks after it rule out the code in wire order and as the setting spells
    // it.
    EXPECT_TRUE(Logged("D7 04 ** ** ** **"));
    EXPECT_FALSE(Logged("D4 C3 B2 A1"));
    EXPECT_FALSE(Logged("A1B2C3D4"));
}

TEST_F(ValveCommands, APelagonRehomeWithoutItsCodeFailsNamingTheSettingBeforeAnythingIsSent) {
    for (const char* value : {"", "A1B2C3"}) {
        SCOPED_TRACE(value);
        Restart();
        // Restart leaves the constructor's code in the provider, so the case depends on this later
        // value taking its place.
        settings->Add(std::string(IrValveHomingCommand::RehomeCodeSetting), value);
        auto& valve = ServePelagonValve();
        const auto response = Run<IrValveHomingCommand>();
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, "DI-103");
        EXPECT_NE(response.Error->Message->find("\"VNK.IrValveHomingCommand.RehomeCode\""), std::string::npos);
        EXPECT_TRUE(valve.Commands().empty());
        // The device may have been read by then. What must not appear is a request that carries
        // the valve's parameter key.
        for (const auto& request : pelagonDevice->Requests())
            EXPECT_FALSE(request->Parameters.ContainsKey(Pelagon::PelagonExtendedKey::ValveReportedParameters.Value()));
    }
}

// One error for two causes: a meter that has no valve, and a valve whose platform has no storage
// mode. Both are reported under "Read" and not under the default action.
TEST_F(ValveCommands, ANewerPlatformDeviceWithoutAValveOrAStorageModeIsNotServed) {
    PlayKavloG2Meter(*pelagonDevice);
    pelagonDevice->AttachTo(DeviceEnd());
    ExpectError(Move(Valve::Positions::Open), {"DI-135", "This device does not support that action.", "Read"});

    Restart();
    ServePelagonValve();
    ExpectError(Run<IrValveStorageModeCommand>(), {"DI-135", "This device does not support that action.", "Read"});
}

// ---------------------------------------------------------------- Zel edition

TEST_F(ValveCommands, AZelMoveSendsTheTargetAndPollsUntilTheValveIsThere) {
    struct Case {
        Valve::Positions Position;
        uint16_t Status;
        uint8_t Target;
    };
    // As on the newer platform the status word picks the partial target, though by other values:
    // 0x2000 leads to 18 and 0x0000 to 11.
    for (const auto& c : {Case{Valve::Positions::Partial, 0x2000, 18}, Case{Valve::Positions::Partial, 0x0000, 11},
                          Case{Valve::Positions::Restricted, 0x2000, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.Target));
        Restart();
        SimulatedZelValve::Settings valveSettings;
        valveSettings.Status = c.Status;
        valveSettings.PollsToArrive = 3;
        auto& valve = ServeZelValve(valveSettings);
        const auto response = Move(c.Position);
        EXPECT_EQ(response.Status, ResponseStatus::Success);
        EXPECT_EQ(valve.Position(), c.Target);
        // Exactly one move, whose only byte is the target.
        EXPECT_EQ(valve.Moves(), (std::vector<Bytes>{{c.Target}}));
    }
    // 0x12 is the target 18 of the first case, still in the log because Restart keeps it. 03
    // counts the bytes after it, and the last is the low byte of the sum of the others: B4 + 03 +
    // A1 + 12 = 16A.
    EXPECT_TRUE(Wrote("B4 03 A1 12 6A"));
}

TEST_F(ValveCommands, AZelMoveIsJudgedByItsResultAndItsArrival) {
    struct Case {
        uint8_t Result;
        std::optional<int> PollsToArrive;
        Expected Error;
    };
    // The first three valves would arrive after two polls, so only the result byte can fail them.
    // The last accepts the move with 0x00 and never gets there.
    const Case cases[] = {
        {0xFF, 2, {"DI-108", "Valve movement failed"}},
        {0xF0, 2, {"DI-111", "Valve has exceeded successive movements."}},
        {0xF1, 2, {"DI-110", "Valve movement not allowed directly. Use attached Endpoint."}},
        {0x00, std::nullopt, {"DI-108", "Valve movement failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Result));
        Restart();
        SimulatedZelValve::Settings valveSettings;
        valveSettings.MoveResult = c.Result;
        valveSettings.PollsToArrive = c.PollsToArrive;
        ServeZelValve(valveSettings);
        // Taken from the test clock just before the move, so the limit covers the whole command,
        // the polls included.
        const auto started = clock.Now();
        ExpectError(Move(Valve::Positions::Restricted), c.Error);
        // A valve that never arrives is polled for a minute, no longer.
        if (!c.PollsToArrive) {
            EXPECT_LT(clock.Now() - started, Services::Milliseconds(70000));
        }
    }
}

// The Zel command has its own code for this case and names the position held, unlike the newer
// platform's DI-124.
TEST_F(ValveCommands, AZelMoveToThePositionTheValveHoldsSendsNothing) {
    auto& valve = ServeZelValve();
    ExpectError(Move(Valve::Positions::Open), {"DI-112", "The valve is already at a position state of: Open"});
    EXPECT_TRUE(valve.Moves().empty());
}

TEST_F(ValveCommands, ACancelEndsTheZelPollWithinASecond) {
    SimulatedZelValve::Settings valveSettings;
    valveSettings.PollsToArrive = std::nullopt;
    auto& valve = ServeZelValve(valveSettings);
    IrValveMovementCommand command([this] { return LoggedChannel(); }, Valve::Positions::Restricted,
                                   ValveEnvironment());
    std::optional<Services::Milliseconds> cancelledAt;
    valve.OnPoll([&](int poll) {
        // The third poll is well into the loop, so the cancel meets a command that is already
        // polling steadily.
        if (poll == 3) {
            command.Cancel();
            cancelledAt = clock.Now();
        }
    });
    const auto response = command.Execute();
    ExpectError(response, {"DI-108", "Valve movement failed"});
    ASSERT_TRUE(cancelledAt.has_value());
    EXPECT_LT(clock.Now() - *cancelledAt, Services::Milliseconds(1000));
    // The read before the move and the polls are the same request, 0xA0, so four in all proves
    // that none followed the cancel.
    EXPECT_EQ(zelDevice->RequestsOf(0xA0).size(), 1u + 3u);  // the first read and three polls
}

// A re-home is judged by the status word and not by arrival, which is the reverse of a move. The
// result byte is looked at first, and a valve that gave no status after the order cannot succeed.
TEST_F(ValveCommands, AZelRehomeSucceedsUnlessTheValveReportsAMovementError) {
    const std::string SilentValve =
        "Communication timed out. Please ensure that the IR Programming Cable is properly aligned. If aligned "
        "properly, check that you are using the correct COM port.";
    struct Case {
        uint8_t Result;
        std::optional<int> PollsToArrive;
        uint16_t StatusAfter;
        std::optional<Expected> Error;
        // Left out where the valve keeps answering; 0 makes it silent from the first poll after
        // the order.
        std::optional<int> PollsAnswered = std::nullopt;
    };
    const Case cases[] = {
        {0x00, 2, 0x0000, std::nullopt},
        // Not there after a minute, yet no movement error: success.
        {0x00, std::nullopt, 0x0000, std::nullopt},
        {0x00, 2, 0x0010, Expected{"DI-116", "Movement Error"}},
        // Silent after two polls: the status they brought judges.
        {0x00, std::nullopt, 0x0000, std::nullopt, 2},
        {0x00, std::nullopt, 0x0010, Expected{"DI-116", "Movement Error"}, 2},
        // Silent since the order: no status judges, no success.
        {0x00, std::nullopt, 0x0000, Expected{"DI-102", SilentValve, "Read"}, 0},
        {0xF1, 2, 0x0000, Expected{"DI-110", "Valve movement not allowed directly. Use attached Endpoint."}},
        {0xF0, 2, 0x0000, Expected{"DI-111", "Valve has exceeded successive movements."}},
        {0x05, 2, 0x0000, Expected{"DI-108", "Valve movement failed"}},
    };
    for (const auto& c : cases) {
        // Joins both numbers in one trace value: the result in the upper part, the status in the
        // lower 16 bits. Result 0x00 with status 0x0010 shows as 16.
        SCOPED_TRACE(static_cast<int>(c.Result) * 0x10000 + c.StatusAfter);
        Restart();
        SimulatedZelValve::Settings valveSettings;
        valveSettings.Position = 40;
        valveSettings.RehomeResult = c.Result;
        valveSettings.PollsToArrive = c.PollsToArrive;
        valveSettings.StatusAfterRehome = c.StatusAfter;
        valveSettings.PollsAnswered = c.PollsAnswered;
        auto& valve = ServeZelValve(valveSettings);
        const auto response = Run<IrValveHomingCommand>();
        // Holds for the failing cases as well: the order is sent once and not repeated, whatever
        // the valve answers.
        EXPECT_EQ(valve.Rehomes(), 1);
        if (c.Error)
            ExpectError(response, *c.Error);
        else
            EXPECT_EQ(response.Status, ResponseStatus::Success);
    }
    // The same framing as the move without a data byte: two bytes follow the length, and B4 + 02 +
    // A3 = 159 gives the closing 59.
    EXPECT_TRUE(Wrote("B4 02 A3 59"));
}

TEST_F(ValveCommands, AZelStorageModeIsJudgedByItsResult) {
    ServeZelValve();
    const auto response = Run<IrValveStorageModeCommand>();
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_FALSE(response.Error.has_value());
    // One mode change, with the value 0x00.
    EXPECT_EQ(zelDevice->ModeChanges(), Bytes{0x00});

    // The device stays attached, so the second run differs from the first only in the answer to
    // 0x1C.
    zelDevice->SetOutcome(0x1C, 0xFF);
    ExpectError(Run<IrValveStorageModeCommand>(), {"DI-117", "Failed to set valve test", "Valve Test Mode"});
}

// 0x1C 0x00 puts any other Zel endpoint to sleep.
TEST_F(ValveCommands, AZelEndpointThatIsNoValveIsNeitherMovedNorPutToSleep) {
    // PlayValve is not called, so the endpoint answers as some other Zel device.
    zelDevice->SetFirmwareVersion(1, 0, 0);
    zelDevice->AttachTo(DeviceEnd());
    const Expected notSupported{"DI-135", "This device does not support that action.", "Read"};
    ExpectError(Move(Valve::Positions::Open), notSupported);
    ExpectError(Run<IrValveHomingCommand>(), notSupported);
    ExpectError(Run<IrValveStorageModeCommand>(), notSupported);
    // The status read, the move, the re-home and the mode change: none may go out, so the refusal
    // has to come from identifying the device.
    for (const uint8_t type : {0xA0, 0xA1, 0xA3, 0x1C}) EXPECT_TRUE(zelDevice->RequestsOf(type).empty()) << int(type);
    EXPECT_EQ(zelDevice->OperatingMode(), 2);
}

// ---------------------------------------------------------------- the host's rows

// A valve row hands its command over before it runs, so the host's cancel reaches it.
TEST_F(ValveCommands, TheValveRowsHandTheirCommandOverAndTheOthersDoNot) {
    struct Case {
        std::string_view Operation;
        bool Kept;
        std::optional<Valve::Positions> Position;
    };
    const Case cases[] = {
        {"OpenValve", true, Valve::Positions::Open},
        {"PartialValve", true, Valve::Positions::Partial},
        {"CloseValve", true, Valve::Positions::Restricted},
        {"ReHomeValve", true, std::nullopt},
        {"StorageModeValve", true, std::nullopt},
        {"ClockSync", false, std::nullopt},
        {"Read", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Operation));
        Restart();
        ServeZelValve();
        // The iterators come from separate calls, so DeviceCommandTable has to return a reference
        // to one and the same table.
        const auto row = std::find_if(DeviceCommandTable().begin(), DeviceCommandTable().end(),
                                      [&](const auto& r) { return r.Operation == c.Operation; });
        ASSERT_NE(row, DeviceCommandTable().end());
        // Shares ownership, so the command can still be inspected after the row has returned.
        std::shared_ptr<ICancelable> kept;
        row->Run([this] { return LoggedChannel(); }, ValveEnvironment(),
                 [&](std::shared_ptr<ICancelable> command) { kept = std::move(command); });
        EXPECT_EQ(kept != nullptr, c.Kept);
        if (c.Position) {
            // The three move rows hand over the same type, so only the position tells whether a
            // row is wired to the right one. A null pointer casts to null and fails the next
            // check.
            const auto* move = dynamic_cast<IrValveMovementCommand*>(kept.get());
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->NewPosition, *c.Position);
        }
    }
}

// The data log runs long too: its row hands it over before it reads, so a cancel reaches it.
TEST_F(ValveCommands, TheDataLogRowHandsItsCommandOver) {
    // Whether the log itself can be read from this endpoint is not checked, only that the command
    // was handed over.
    ServeZelValve();
    std::shared_ptr<ICancelable> kept;
    DeviceCommand("ExtractData")
        .Run([this] { return LoggedChannel(); }, ValveEnvironment(), {.Days = 3},
             [&](std::shared_ptr<ICancelable> command) { kept = std::move(command); });
    EXPECT_NE(dynamic_cast<IrDataLogCommand*>(kept.get()), nullptr);
}

// ---------------------------------------------------------------- over a pseudo-terminal

TEST_F(ValveCommands, BothValvesMoveOverAPseudoTerminal) {
    // Returns a channel factory that holds the terminal by reference, so the Pty must outlive the
    // command that uses it.
    const auto serial = [this](Pty& pty) {
        return [this, &pty] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock);
        };
    };
    // Bytes through a pseudo-terminal take real time, which the recorded sleeps do not cover. Set
    // once for both halves, since Restart keeps the clock.
    clock.SetRealGrace(Testing::PeerDeadline);
    {
        const auto keys = TeskarValveEndpointKeys();
        PlayTeskarValveEndpoint(*pelagonDevice, keys);
        SimulatedPelagonValve valve(keys);
        valve.Install(*pelagonDevice);
        Pty pty;
        pelagonDevice->Serve(pty);
        IrValveMovementCommand command(serial(pty), Valve::Positions::Restricted, ValveEnvironment());
        const auto response = command.Execute();
        // Valve and terminal are locals of this block while the device belongs to the fixture, so
        // it must let go of them before the block ends.
        pelagonDevice->Detach();
        EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        EXPECT_EQ(valve.Position(), 0);
    }
    Restart();
    {
        zelDevice->PlayValve(9000123);
        SimulatedZelValve valve;
        valve.Install(*zelDevice);
        Pty pty;
        zelDevice->Serve(pty);
        IrValveMovementCommand command(serial(pty), Valve::Positions::Restricted, ValveEnvironment());
        const auto response = command.Execute();
        // Detached here for the same reason as above: the fixture's destructor would come only
        // after the terminal and the valve are gone.
        zelDevice->Detach();
        EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        EXPECT_EQ(valve.Position(), 0);
    }
}

}  // namespace
}  // namespace Varnok::Testing
