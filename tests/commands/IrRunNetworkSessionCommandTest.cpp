/*
 * Runs the network session command against a simulated endpoint that plays back scripted text
 * lines, and checks the status reports, the log, the error codes and the bytes sent. RunWith loads
 * the endpoint's keys, scripts the lines, executes the command and keeps its process object, while
 * the reports pile up in the fixture's statuses. A failed step counts as a finished run without an
 * error; silence, a cancel, the deadline or old firmware surface as a coded error. The last test
 * puts a serial channel on a pseudo-terminal in place of the fixture's usual one.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/AsyncCommandFixture.hpp"
#include "commands/async/IrEndpointActivation.hpp"
#include "commands/async/IrRunNetworkSessionCommand.hpp"
#include "sim/core/Pty.hpp"
#include "sim/platform/EndpointSessionScripts.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Pelagon::PelagonCoreKey;
using Pelagon::PelagonExtendedKey;

class NetworkSession : public AsyncCommandFixture {
protected:
    IrRunNetworkSessionCommand Command() {
        return IrRunNetworkSessionCommand(Channel(), OnStatus(), Loggers(), Environment());
    }

    // Gives back the coded error, or nullopt when Execute returned normally. A run whose step
    // failed also gives nullopt, so callers look at ProcessFailed for that. Statuses are not
    // cleared here, so a test that calls this in a loop does it before each pass.
    std::optional<Ostrel::Model::CodedError> RunWith(const std::vector<std::string>& lines,
                                                     SimulatedPelagonDevice::KeyTable keys = TeskarEndpointKeys()) {
        Play(std::move(keys));
        ScriptNetworkSession(device, lines);
        auto command = Command();
        const auto error = ErrorOf([&] { command.Execute(); });
        // Copied after an error as well, since ErrorOf has already caught it; the shared pointer
        // keeps the process readable once the local command is gone.
        process = command.Process;
        return error;
    }

    // Null until RunWith has run; tests that build their own command leave it unset.
    std::shared_ptr<IrRunNetworkSessionCommand::ProcessType> process;
};

TEST_F(NetworkSession, FiveLinesCompleteTheFiveStepsAfterTheSessionRequest) {
    ASSERT_EQ(RunWith(NetworkSessionLines()), std::nullopt);
    // Key 0x0100, four bytes, 300.
    EXPECT_TRUE(
        Wrote({0xA5, 0x0F, 0x0C, 0xA0, 0x00, 0x01, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xD0, 0xA0, 0x20, 0x20}));
    // One report before any line, with the first step active, and one for each of the five lines:
    // 1 + 5 = 6.
    ASSERT_EQ(statuses.size(), 6u);
    EXPECT_EQ(Statuses(statuses[0]), (std::vector<std::string>{"Active", "Pending", "Pending", "Pending", "Pending"}));
    EXPECT_EQ(Statuses(statuses.back()), std::vector<std::string>(5, "Complete"));
    EXPECT_TRUE(process->ProcessComplete);
    EXPECT_FALSE(process->ProcessFailed);
    EXPECT_FALSE(process->ProcessSkipped);
    EXPECT_EQ(logger->LogFileName(), "NetworkSession.41000123.2024-03-05.log");
    // Seven entries: the five received lines as they came, plus the messages of the two table rows
    // that log something, each stamped with the clock and placed after the line that triggered it.
    EXPECT_EQ(logger->Lines,
              (std::vector<std::string>{"NETWORK_STATE_POWER_ON", "NETWORK_STATE_REGISTER",
                                        "2024-03-05 14:07:09 Registration started", "NETWORK_STATE_CONNECT",
                                        "2024-03-05 14:07:09 Registration completed", "NETWORK_STATE_SHUT_DOWN",
                                        "NETWORK_STATE_DONE"}));
    EXPECT_EQ(channel->disposals, 1);
    EXPECT_EQ(logger->disposals, 1);
}

TEST_F(NetworkSession, TheReportCarriesTheTableStepsAndFlagsInOrder) {
    // The first report is made before any line is handled, so a single line that ends the run at
    // once is enough here.
    ASSERT_EQ(RunWith({"NETWORK_STATE_DONE"}), std::nullopt);
    // ordered_json keeps the members as they stand in the text; the plain json type would sort
    // them by name and hide a wrong order.
    const auto first = nlohmann::ordered_json::parse(statuses[0]);
    std::vector<std::string> members;
    for (const auto& [name, value] : first.items()) members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"StateMachine", "Steps", "ProcessComplete", "ProcessFailed",
                                                 "ProcessSkipped"}));
    ASSERT_EQ(first["StateMachine"].size(), 18u);
    // This row's LogMessage is the text that appears in the log after the NETWORK_STATE_REGISTER
    // line.
    EXPECT_EQ(first["StateMachine"][8].dump(),
              R"({"OldState":"StartingModem","Condition":"NETWORK_STATE_REGISTER","NewState":"Registering",)"
              R"("Success":true,"Completed":false,"LogMessage":"Registration started"})");
    EXPECT_EQ(first["Steps"][1].dump(),
              R"({"Step":"StartingModem","Status":"Pending","Description":"Starting Modem"})");
    // Searched in the raw text, because parsing drops the line breaks and the two-space indent
    // checked here.
    EXPECT_NE(statuses[0].find("\n  \"Steps\""), std::string::npos);
}

TEST_F(NetworkSession, TheTableDecidesEachLineForTheActiveStep) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> last;
        bool failed;
        // The opening report and one for each line that matches a row. The second case has six
        // lines, but AT#SHDN matches nothing while sending data, so 1 + 5 = 6.
        std::size_t reports;
    };
    // Lines after a failing one show that the run has stopped: in the third case
    // NETWORK_STATE_CONNECT would bring a fifth report, but the count stays at 1 + 3 = 4.
    const std::vector<Case> cases = {
        {"done first fails connecting and ends the run",
         {"NETWORK_STATE_DONE", "NETWORK_STATE_TURN_ON"},
         {"Failed", "Pending", "Pending", "Pending", "Pending"},
         true,
         2},
        {"a shutdown while sending data matches nothing",
         {"NETWORK_STATE_TURN_ON", "NETWORK_STATE_REGISTER", "NETWORK_STATE_CONNECT", "AT#SHDN",
          "NETWORK_STATE_SHUT_DOWN", "NETWORK_STATE_DONE"},
         {"Complete", "Complete", "Complete", "Complete", "Complete"},
         false,
         6},
        {"a shutdown while registering fails it and ends the run",
         {"NETWORK_STATE_TURN_ON", "NETWORK_STATE_REGISTER", "AT#SHDN", "NETWORK_STATE_CONNECT"},
         {"Complete", "Complete", "Failed", "Pending", "Pending"},
         true,
         4},
        {"matching is case-sensitive",
         {"network_state_turn_on", "NETWORK_STATE_DONE"},
         {"Failed", "Pending", "Pending", "Pending", "Pending"},
         true,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        ASSERT_EQ(RunWith(c.lines), std::nullopt);
        EXPECT_EQ(statuses.size(), c.reports);
        EXPECT_EQ(Statuses(statuses.back()), c.last);
        // Set for a failed run too; ProcessFailed tells the two outcomes apart.
        EXPECT_TRUE(process->ProcessComplete);
        EXPECT_EQ(process->ProcessFailed, c.failed);
    }
}

TEST_F(NetworkSession, EachRunGetsItsOwnCopyOfTheTable) {
    EXPECT_NE(IrRunNetworkSessionCommand::StateMachine(), IrRunNetworkSessionCommand::StateMachine());
}

TEST_F(NetworkSession, AnActiveEndpointIsSentTheRequestToo) {
    ASSERT_EQ(RunWith(NetworkSessionLines(), EndpointWith(PelagonCoreKey::OperatingMode.Value(), U16(9))),
              std::nullopt);
    EXPECT_EQ(WritesOf(PelagonExtendedKey::RunNetworkSession.Value()), 1u);
    EXPECT_TRUE(process->ProcessComplete);
}

TEST_F(NetworkSession, OlderOrUnreportedFirmwareIsDI136BeforeTheRequest) {
    // 1.11.1199 is one build below the limit of 1.11.1200. Empty bytes give no version at all,
    // which is refused in the same way.
    for (const auto& [binary, current] : {std::pair{Version(1, 11, 1199), "1.11.1199"}, {Bytes{}, "Unknown"}}) {
        SCOPED_TRACE(current);
        auto keys = EndpointWith(PelagonCoreKey::FirmwareVersion.Value(), binary);
        // With the text form of the version emptied, the version in the message has to come from
        // the binary key.
        SetKey(keys, PelagonCoreKey::FirmwareVersionString.Value(), Bytes{});
        const auto error = RunWith(NetworkSessionLines(), keys);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, "DI-136");
        EXPECT_EQ(error->Message, std::string("That command is only available with firmware 1.11.1200 and above.  "
                                              "Your current firmware version is ") +
                                      current);
        EXPECT_EQ(error->Action, "EndpointActivation");
    }
    EXPECT_EQ(WritesOf(PelagonExtendedKey::RunNetworkSession.Value()), 0u);
}

TEST_F(NetworkSession, SilenceACancelAndTheDeadlineEachEndTheRun) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Called after each report with the number of reports so far; null where the case needs no
        // interference.
        std::function<void(IrRunNetworkSessionCommand&, std::size_t)> atReport;
        const char* code;
    };
    // Report 2 follows the first line, so the cancel and the clock jump strike in mid-session,
    // with the other lines still scripted.
    const std::vector<Case> cases = {
        {"silent after the first line", {"NETWORK_STATE_TURN_ON"}, nullptr, "DI-102"},
        {"cancelled at the second report", NetworkSessionLines(),
         [](IrRunNetworkSessionCommand& command, std::size_t n) {
             if (n == 2) command.Cancel();
         },
         "DI-139"},
        {"past the deadline at the second report", NetworkSessionLines(),
         [this](IrRunNetworkSessionCommand&, std::size_t n) {
             if (n == 2) clock.Advance(900'000);
         },
         "DI-102"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        Play();
        ScriptNetworkSession(device, c.lines);
        auto command = Command();
        // Refers to this pass's command, so it is set once the command exists and before Execute
        // starts reporting.
        afterStatus = [&](std::size_t n) {
            if (c.atReport) c.atReport(command, n);
        };
        const auto error = ErrorOf([&] { command.Execute(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, c.code);
        EXPECT_EQ(error->Action, "Network Session");
        // The opening report and the first line's: a run that is broken off sends no closing
        // report.
        EXPECT_EQ(statuses.size(), 2u);
        EXPECT_EQ(channel->disposals, 1);
        EXPECT_EQ(logger->disposals, 1);
    }
}

// Both commands over the serial channel on a pseudo-terminal, against the
// simulated endpoint as ostrel-sim plays it: the session runs, the activation
// activates, and a second activation finds the endpoint active.
TEST_F(NetworkSession, BothCommandsRunOverAPseudoTerminal) {
    PlayTeskarEndpoint(device);
    Pty pty;
    device.Serve(pty);
    clock.SetRealGrace(Testing::PeerDeadline);
    // Each command disposes of its channel, so each gets a new one on the same slave device.
    // Storing it in the fixture makes the disposal count at the end that of the third channel.
    const auto serial = [&] {
        channel = std::make_shared<WatchedChannel>(
            std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock));
        return channel;
    };

    IrRunNetworkSessionCommand session(serial(), OnStatus(), Loggers(), Environment());
    const auto sessionProcess = session.Execute();
    EXPECT_TRUE(sessionProcess->ProcessComplete);
    EXPECT_FALSE(sessionProcess->ProcessFailed);
    // Checked before the activations run, because they report into the same statuses.
    EXPECT_EQ(statuses.size(), 6u);

    IrEndpointActivation activation(serial(), OnStatus(), Loggers(), Environment());
    const auto activated = activation.Execute();
    EXPECT_TRUE(activated->ProcessComplete);
    EXPECT_FALSE(activated->ProcessFailed);
    EXPECT_FALSE(activated->ProcessSkipped);

    IrEndpointActivation again(serial(), OnStatus(), Loggers(), Environment());
    EXPECT_TRUE(again.Execute()->ProcessSkipped);
    EXPECT_EQ(channel->disposals, 1);
    // The device is a fixture member and outlives the local pty, so it stops serving before the
    // pty goes away.
    device.Detach();
}

}  // namespace
}  // namespace Varnok::Testing
