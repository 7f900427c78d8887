/*
 * Drives the endpoint activation through a scripted device: the command checks the endpoint,
 * writes operating mode 9 and then follows the text lines the endpoint sends, moving six steps
 * along and reporting the process after each change. The tests compare those reports, the log and
 * the mode writes. They also cover the ways a run ends early: refusal, silence, deadline and
 * cancel. Reports, writes and the clock belong to the fixture and carry over between runs, so
 * loops clear them or count from a starting value. Several tests act from within a report, which
 * is how they reach the middle of a run.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/AsyncCommandFixture.hpp"
#include "commands/async/IrEndpointActivation.hpp"
#include "sim/platform/EndpointSessionScripts.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Pelagon::PelagonCoreKey;

class EndpointActivation : public AsyncCommandFixture {
protected:
    // A fresh command for each run, wired to the fixture's channel, report callback and log.
    IrEndpointActivation Command() { return IrEndpointActivation(Channel(), OnStatus(), Loggers(), Environment()); }

    // Runs with the endpoint sending these lines after the mode write; the error, if any.
    std::optional<Ostrel::Model::CodedError> RunWith(const std::vector<std::string>& lines,
                                                     SimulatedPelagonDevice::KeyTable keys = TeskarEndpointKeys()) {
        // The key table has to be in place first, since the lines are scripted onto the device
        // that Play() sets up.
        Play(std::move(keys));
        ScriptActivation(device, lines);
        auto command = Command();
        const auto error = ErrorOf([&] { process = command.Execute(); });
        // When Execute throws it returns nothing, so the half-finished process is taken from the
        // command. An older process would hide it, so a test that runs twice and looks at it must
        // reset it first.
        if (!process) process = command.Process;
        return error;
    }

    std::shared_ptr<IrEndpointActivation::ProcessType> process;
};

TEST_F(EndpointActivation, SixLinesCompleteEveryStepWithOneReportEachAndTheLog) {
    // The lines come with line ends and surrounding blanks on purpose: the log below has them
    // trimmed, and the padded line still moves its step.
    const auto error =
        RunWith({"Meter Read: 00452301 OK\r\n", "  NETWORK_STATE_TURN_ON  ", "NETWORK_STATE_REGISTER\r\n",
                 "NETWORK_STATE_CONNECT", "NETWORK_STATE_SHUT_DOWN", "NETWORK_STATE_DONE"},
                EndpointWith(PelagonCoreKey::DeviceID.Value(), U32(12345678)));
    ASSERT_EQ(error, std::nullopt);

    // The mode write, byte for byte.
    EXPECT_TRUE(Wrote({0xA5, 0x0F, 0x0A, 0xA0, 0x17, 0x00, 0x02, 0x00, 0x09, 0x00, 0x75, 0xE8, 0x31, 0xC0}));
    // One report when the first step becomes active and one for each of the six lines.
    ASSERT_EQ(statuses.size(), 7u);
    EXPECT_EQ(Statuses(statuses[0]),
              (std::vector<std::string>{"Active", "Pending", "Pending", "Pending", "Pending", "Pending"}));
    EXPECT_EQ(Statuses(statuses[1]),
              (std::vector<std::string>{"Complete", "Active", "Pending", "Pending", "Pending", "Pending"}));
    const std::vector<std::string> done(6, "Complete");
    EXPECT_EQ(Statuses(statuses.back()), done);
    EXPECT_TRUE(Flag(statuses.back(), "ProcessComplete"));
    EXPECT_FALSE(Flag(statuses.back(), "ProcessFailed"));
    EXPECT_FALSE(Flag(statuses.back(), "ProcessSkipped"));
    // The last report is the finished process itself, so a listener needs nothing further after
    // it.
    EXPECT_EQ(statuses.back(), process->Json());

    ASSERT_NE(logger, nullptr);
    // The name is built from the device's number, set above through its DeviceID key, and the
    // date.
    EXPECT_EQ(logger->LogFileName(), "ActivationLog.12345678.2024-03-05.log");
    // Eight entries from six lines: the command adds a time-stamped one after the register line
    // and another after the connect line.
    EXPECT_EQ(logger->Lines,
              (std::vector<std::string>{"Meter Read: 00452301 OK", "NETWORK_STATE_TURN_ON", "NETWORK_STATE_REGISTER",
                                        "2024-03-05 14:07:09 Registration started", "NETWORK_STATE_CONNECT",
                                        "2024-03-05 14:07:09 Registration completed", "NETWORK_STATE_SHUT_DOWN",
                                        "NETWORK_STATE_DONE"}));
    // Exactly one, so neither a leak nor a second disposal passes.
    EXPECT_EQ(logger->disposals, 1);
    EXPECT_EQ(channel->disposals, 1);
}

// What a line does depends on the step that is active when it arrives. A failed step may end the
// run or let it go on, and a line with no meaning for the step leaves no report.
TEST_F(EndpointActivation, TheTableDecidesEachLineForTheActiveStep) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> last;
        bool failed;
        // One for the start plus one for each line that changes something. The last case has eight
        // lines, two of which change nothing, so 1 + 6 = 7; the error case stops at its fourth
        // line, so 1 + 4 = 5.
        std::size_t reports;
    };
    const std::vector<Case> cases = {
        {"a tamper while checking the encoder goes on with the modem",
         {"Meter Read: x", "Tamper", "NETWORK_STATE_REGISTER", "NETWORK_STATE_CONNECT", "NETWORK_STATE_SHUT_DOWN",
          "NETWORK_STATE_DONE"},
         {"Complete", "Failed", "Complete", "Complete", "Complete", "Complete"},
         true,
         7},
        {"an error while registering ends the run",
         {"Meter Read: x", "NETWORK_STATE_TURN_ON", "NETWORK_STATE_REGISTER", "ERROR", "NETWORK_STATE_CONNECT"},
         {"Complete", "Complete", "Complete", "Failed", "Pending", "Pending"},
         true,
         5},
        {"done before the modem starts fails the encoder check",
         {"Meter Read: x", "NETWORK_STATE_DONE"},
         {"Complete", "Failed", "Pending", "Pending", "Pending", "Pending"},
         true,
         3},
        {"a meter read while the modem starts changes nothing; the anchor keeps a blank-led one from connecting",
         {" Meter Read: x", "Meter Read: x", "NETWORK_STATE_POWER_ON", "Meter Read: x", "NETWORK_STATE_REGISTER",
          "NETWORK_STATE_CONNECT", "NETWORK_STATE_SHUT_DOWN", "ERROR"},
         {"Complete", "Complete", "Complete", "Complete", "Complete", "Failed"},
         true,
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports pile up in the fixture, and the count below is for this run alone.
        statuses.clear();
        process.reset();
        ASSERT_EQ(RunWith(c.lines), std::nullopt);
        EXPECT_EQ(statuses.size(), c.reports);
        EXPECT_EQ(Statuses(statuses.back()), c.last);
        // Complete means that the run is over, not that it went well: it holds even where later
        // steps are still Pending.
        EXPECT_TRUE(process->ProcessComplete);
        EXPECT_EQ(process->ProcessFailed, c.failed);
    }
}

TEST_F(EndpointActivation, NulsAnywhereInALineAreRemovedBeforeItIsLoggedAndMatched) {
    Play();
    SimulatedPelagonDevice::Bytes line = {'M', 'e', 't', 'e', 'r', 0, ' ', 'R', 'e', 'a', 'd', ':', ' ', '1', 0, 0};
    // Built from raw bytes because one NUL lies inside the line and two follow it.
    auto packets = std::vector<SimulatedPelagonDevice::KeyTable>{{{PelagonCoreKey::DebugOutput.Value(), line}}};
    packets.push_back(DebugLinePacket("NETWORK_STATE_DONE"));
    // The packets are held back until the mode is written, so they cannot arrive during the checks
    // before it.
    device.SendAfterWrite(PelagonCoreKey::OperatingMode.Value(), packets);
    auto command = Command();
    const auto result = command.Execute();
    EXPECT_EQ(logger->Lines, (std::vector<std::string>{"Meter Read: 1", "NETWORK_STATE_DONE"}));
    // The done line fails whatever step it meets too early. That it met the encoder check shows
    // that the line with the NULs had completed the first step.
    EXPECT_EQ(result->GetStatus(IrEndpointActivation::Steps::CheckingEncoder),
              IrEndpointActivation::ProcessType::Status::Failed);
}

TEST_F(EndpointActivation, AnEndpointAlreadyActiveIsNotWrittenAndItsProcessIsSkipped) {
    // Mode 9 is the value the activation itself would write.
    Play(EndpointWith(PelagonCoreKey::OperatingMode.Value(), U16(9)));
    auto command = Command();
    const auto result = command.Execute();
    EXPECT_EQ(WritesOf(PelagonCoreKey::OperatingMode.Value()), 0u);
    // Start and end only: the five remaining steps are skipped together in one report.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(Statuses(statuses[1]),
              (std::vector<std::string>{"Complete", "Skipped", "Skipped", "Skipped", "Skipped", "Skipped"}));
    EXPECT_TRUE(result->ProcessComplete);
    EXPECT_TRUE(result->ProcessSkipped);
    EXPECT_FALSE(result->ProcessFailed);
    EXPECT_EQ(logger->Lines, (std::vector<std::string>{"The endpoint was already active.  Activation skipped."}));
}

// The limit is 1.11.1200 with the parts compared as numbers, so 1.12.0 passes although its last
// part is smaller. An endpoint that reports no version is refused as Unknown.
TEST_F(EndpointActivation, FirmwareBelowTheMinimumOrNoneReportedIsRefusedBeforeTheWrite) {
    struct Case {
        const char* name;
        std::optional<Bytes> binary;
        std::optional<std::string> text;
        std::optional<std::string> current;  // none: the activation proceeds
    };
    const std::vector<Case> cases = {
        {"1.11.1199", Version(1, 11, 1199), "1.11.1199", "1.11.1199"},
        {"1.11.1200", Version(1, 11, 1200), "1.11.1200", std::nullopt},
        {"1.12.0", Version(1, 12, 0), "1.12.0", std::nullopt},
        {"only the text form, older", std::nullopt, "1.10.3000", "1.10.3000"},
        {"none reported", std::nullopt, std::nullopt, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        auto keys = TeskarEndpointKeys();
        // Both version keys are taken out first, or the table would hold them twice with different
        // values.
        std::erase_if(keys, [](const auto& row) {
            return row.first == PelagonCoreKey::FirmwareVersion.Value() ||
                   row.first == PelagonCoreKey::FirmwareVersionString.Value();
        });
        // A form that is not reported is present with an empty value, which must count as none:
        // the text form then decides.
        keys.emplace_back(PelagonCoreKey::FirmwareVersion.Value(), c.binary.value_or(Bytes{}));
        keys.emplace_back(PelagonCoreKey::FirmwareVersionString.Value(), c.text ? Text(*c.text) : Bytes{});
        // Two of the cases do write the mode, so the check for a refusal compares with the count
        // before the run and not with zero.
        const auto writesBefore = WritesOf(PelagonCoreKey::OperatingMode.Value());
        const auto error = RunWith(ActivationLines(), keys);
        if (!c.current) {
            EXPECT_EQ(error, std::nullopt);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, "DI-136");
        EXPECT_EQ(error->Message,
                  "That command is only available with firmware 1.11.1200 and above.  Your current "
                  "firmware version is " +
                      *c.current);
        EXPECT_EQ(error->Action, "EndpointActivation");
        EXPECT_EQ(error->Severity, "Error");
        EXPECT_EQ(WritesOf(PelagonCoreKey::OperatingMode.Value()), writesBefore);
        // The first step had already been reported as active when the refusal came.
        EXPECT_EQ(statuses.size(), 1u);
        EXPECT_EQ(channel->disposals, 1);
        EXPECT_EQ(logger->disposals, 1);
    }
}

// One is refused for its product code, the other for its device number, although it is otherwise a
// regular endpoint.
TEST_F(EndpointActivation, DevicesThatCannotBeActivatedAreDI135) {
    struct Case {
        const char* name;
        uint16_t key;
        Bytes value;
    };
    const std::vector<Case> cases = {
        {"a Kavlo G2 meter", PelagonCoreKey::ProductCode.Value(), U32(0x0700)},
        {"the mobile endpoint model", PelagonCoreKey::DeviceID.Value(), U32(65000123)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = RunWith(ActivationLines(), EndpointWith(c.key, c.value));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, "DI-135");
        EXPECT_EQ(WritesOf(PelagonCoreKey::OperatingMode.Value()), 0u);
    }
}

TEST_F(EndpointActivation, TheEndpointRefusingTheModeWriteIsDI135) {
    Play();
    device.SetHandler(PelagonCoreKey::OperatingMode.Value(),
                      [](const Pelagon::PelagonParameter& request, SimulatedPelagonDevice::Reply& reply) {
                          // The same key serves for reading and writing, and data in the request
                          // marks the write. The read is answered with mode 2, so the endpoint
                          // does not look active and the command goes on to the write that is
                          // refused.
                          if (request.HasData())
                              reply.KeyAcknowledges.emplace_back(request.KeyValue, 0xFF00);
                          else
                              reply.Packet.Parameters.Add(PelagonCoreKey::OperatingMode, uint16_t{2});
                      });
    auto command = Command();
    const auto error = ErrorOf([&] { command.Execute(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, "DI-135");
    EXPECT_EQ(channel->disposals, 1);
}

TEST_F(EndpointActivation, AnEndpointThatFallsSilentEndsInDI102AfterFiveEmptyReceives) {
    // Two lines, then nothing: the run may not wait for ever.
    const auto start = clock.Now();
    const auto error = RunWith({"Meter Read: x", "NETWORK_STATE_TURN_ON"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, "DI-102");
    EXPECT_EQ(error->Action, "Endpoint Activation");
    // One at the start and one for each of the two lines; falling silent adds none.
    EXPECT_EQ(statuses.size(), 3u);
    // The step is left as it was, not marked as failed: the caller learns of the end from the
    // error.
    EXPECT_EQ(process->GetStatus(IrEndpointActivation::Steps::StartingModem),
              IrEndpointActivation::ProcessType::Status::Active);
    // Five sync searches of 2 s each, no more.
    EXPECT_EQ(clock.Now() - start, Services::Milliseconds(5 * 2000));
    EXPECT_EQ(channel->disposals, 1);
    EXPECT_EQ(logger->disposals, 1);
}

// A run that has used exactly its limit counts as over: 899000 ms is inside 900 s and 900000 ms is
// not. The setting is in seconds and is ignored if it is not a number.
TEST_F(EndpointActivation, TheRunEndsAtItsDeadline) {
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        int64_t advance;  // ms the clock moves at the second report
        bool timedOut;
    };
    const std::vector<Case> cases = {
        {"default 900 s, still inside", std::nullopt, 899'000, false},
        {"default 900 s, passed", std::nullopt, 900'000, true},
        {"set to 60 s, passed", "60", 60'000, true},
        {"a setting that is no number keeps the default", "soon", 60'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        process.reset();
        // New for each case, so a limit set by one does not reach the next.
        settings = std::make_shared<Services::InlineSettingsProvider>();
        if (c.setting) settings->Add("VNK.AsyncIrCommand.Deadline", *c.setting);
        // Has to be set before the run. The time passes at the second report, when the mode is
        // written and the first line handled, so the deadline is met in the middle of the run.
        afterStatus = [this, advance = c.advance](std::size_t n) {
            if (n == 2) clock.Advance(advance);
        };
        const auto error = RunWith(ActivationLines());
        if (!c.timedOut) {
            EXPECT_EQ(error, std::nullopt);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code, "DI-102");
        EXPECT_EQ(error->Action, "Endpoint Activation");
        // The report during which the time ran out is the last one, although more lines were
        // waiting.
        EXPECT_EQ(statuses.size(), 2u);
        EXPECT_EQ(channel->disposals, 1);
    }
}

TEST_F(EndpointActivation, ACancelEndsTheRunAtItsNextReceiveWithDI139) {
    Play();
    auto command = Command();
    afterStatus = [&](std::size_t n) {
        // Cancel just makes a request; the report under way finishes, and the run ends when it
        // next tries to receive.
        if (n == 3) command.Cancel();
    };
    const auto error = ErrorOf([&] { command.Execute(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, "DI-139");
    EXPECT_EQ(error->Message, "The following action was canceled during its operation: Endpoint Activation");
    EXPECT_EQ(error->Action, "Endpoint Activation");
    EXPECT_EQ(statuses.size(), 3u);
    // A cancelled run is left unfinished, unlike a failed one, which counts as complete.
    EXPECT_FALSE(command.Process->ProcessComplete);
    EXPECT_EQ(channel->disposals, 1);
    EXPECT_EQ(logger->disposals, 1);
}

TEST_F(EndpointActivation, ACancelBeforeTheModeWriteSendsNothing) {
    Play();
    auto command = Command();
    // Cancels from the first report on, which comes before the mode is written.
    afterStatus = [&](std::size_t) { command.Cancel(); };
    const auto error = ErrorOf([&] { command.Execute(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, "DI-139");
    EXPECT_EQ(WritesOf(PelagonCoreKey::OperatingMode.Value()), 0u);
}

TEST_F(EndpointActivation, TheSimulatedEndpointActivatesOnceAndIsThenSkipped) {
    Play();
    auto first = Command();
    EXPECT_TRUE(first.Execute()->ProcessComplete);
    EXPECT_FALSE(first.Process->ProcessSkipped);
    auto second = Command();
    // The simulator kept the mode the first command wrote, so the second finds the endpoint
    // active.
    EXPECT_TRUE(second.Execute()->ProcessSkipped);
    // Counted over both runs, so the one write is the first command's.
    EXPECT_EQ(WritesOf(PelagonCoreKey::OperatingMode.Value()), 1u);
}

}  // namespace
}  // namespace Varnok::Testing
