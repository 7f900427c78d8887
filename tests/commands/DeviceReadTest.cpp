/*
 * Runs the whole IR read command against simulated endpoints, a valve, an LCD register and a
 * newer-platform meter, and checks the JSON, or single parameters and actions, that comes back.
 * The fixture configures the simulators but leaves them off the line; a test changes what it
 * needs, attaches one to DeviceEnd() and reads through a new command on the host's side. Loops
 * call Restart() before attaching again, because the line and the detection table carry over from
 * one read to the next. PacedRead lets time pass during a read in order to count wake-ups, and the
 * last two tests swap the in-memory line for a pseudo-terminal while expecting the same goldens.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/Utc.hpp"
#include "support/golden/Golden.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/register/MeterReading.hpp"
#include "viewmodel/response/DrissellcdData.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::JsonForm;
using Ostrel::ViewModel::ReadResponse;
using Ostrel::ViewModel::ResponseStatus;
using Bytes = std::vector<uint8_t>;

// The calendar time the commands compare a device's clock with.
class FixedTime final : public Services::ITimeProvider {
public:
    explicit FixedTime(DateTime now) : now_(now) {}
    // Returns the stored moment however long a test runs, so differences between clocks are exact
    // to the second.
    DateTime UtcNow() const override { return now_; }

private:
    DateTime now_;
};

// Serves both as the endpoint's clock and as the command's time, so the two differ by nothing
// unless a test shifts one of them.
const DateTime Now = Utc(2024, 3, 1, 12, 0, 0);
// Seconds since 2000-01-01 00:00:00 UTC, as a Zel endpoint keeps its clock.
uint32_t ZelTime(DateTime time) {
    // Whole seconds, the rest cut off: for Now this is 8826 days and 12 hours, 762609600. A time
    // before 2000 would be negative and has no place in the unsigned result.
    return static_cast<uint32_t>((time - Utc(2000, 1, 1)).Ticks / TimeSpan::TicksPerSecond);
}

// Low byte first, as the simulated registers hold their values: 300 is 0x0000012C and becomes 2C
// 01 00 00.
Bytes U32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}
// Low byte first as well: 0x8002 becomes 02 80.
Bytes U16(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

std::vector<std::string> ActionNames(const ReadResponse& response) {
    std::vector<std::string> names;
    // Keeps the response's order, and an action without a name still takes its place as an empty
    // string.
    for (const auto& action : response.Actions()) names.push_back(action->Name.value_or(""));
    return names;
}

// Gives the value of the first single-valued parameter of that name, or nullopt when there is
// none, so a test can tell an absent parameter from an empty text.
std::optional<std::string> ParameterValue(const ReadResponse& response, std::string_view name) {
    for (const auto& parameter : response.Parameters()) {
        if (parameter->Name != name) continue;
        // A parameter of the same name but another kind is passed over and the search goes on.
        const auto* single = dynamic_cast<const Ostrel::Model::SingleDeviceParameter*>(parameter.get());
        if (single != nullptr) return single->Value;
    }
    return std::nullopt;
}

bool Has(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class DeviceRead : public CommandFixture {
protected:
    DeviceRead() {
        Communication::LCDRegister::Model::MeterReading reading;
        // The register counts five decimals beyond what the endpoint side
        // shows: its device reading is this total without them, 1234567.
        reading.Reading = 123456789012;
        reading.ReverseReading = 89;
        lcd.Register().Store(reading);

        // A Zel encoder endpoint, firmware 2.13, clock right, battery good, no GPS fix.
        zel.SetFirmwareVersion(2, 13, 0);
        zel.SetSerialNumber(0, 12345678);
        // KPX; encoder error, reverse flow and leak; model 12, gallons, 7 dials, Sensus protocol.
        zel.SetStatus(0, {0x2A, 0x01, 0x0C, 0x02, 0x0C, 0, 0, 0, 0, 0});
        // The two readings differ, so a golden shows which of them went into which parameter.
        zel.SetReading(0, 4321);
        zel.SetMobileTimeSyncedReading(0, 4300);
        zel.SetTime(ZelTime(Now));
        // Just above 293, the lowest gauge value that the battery test expects to read as GOOD.
        zel.SetRegister(0x51, U32(300));
        zel.SetOperatingMode(3);

        // A valve, firmware 1.4 build 517, open, in test mode, battery good.
        valve.PlayValve(9000123);

        // A Vor encoder endpoint with a leak and a tamper.
        vor.SetMemory(0x0213, {0xA1});
        // 12345678 fits in 24 bits, so the high byte need not be given; a larger serial number
        // must be split, as the high-power test does.
        vor.SetSerialField(12345678);
        vor.SetMemory(0x0214, {0x39, 0x30, 0x00});  // 12345
    }

    // Builds a new command for each call, so nothing is kept in the command between reads.
    // Failures come back in the response's Error, which a test must check before using it.
    ReadResponse Read() {
        IrReadCommand command([this] { return NewChannel(); }, TimedEnvironment());
        return command.Execute();
    }

    CommandEnvironment TimedEnvironment() {
        auto environment = Environment();
        // Replaces just the time source; the other members stay as the fixture made them.
        environment.Time = std::make_shared<FixedTime>(Now);
        return environment;
    }

    // A fresh line and detection table: each read as the first of a process.
    void Restart() {
        // Off the old line before it goes.
        zel.Detach();
        // Detach is also called on simulators that are not attached, as in the first pass of a
        // loop, and has to tolerate that.
        valve.Detach();
        vor.Detach();
        lcd.Detach();
        pelagon.Detach();
        // This state belongs to the class and outlives a command. Left in place, what one case
        // detected could change how the next is detected, and results would depend on the order of
        // the cases.
        MruWakeup::Reset();
        // Comes last, when no simulator holds the old line. A test must call DeviceEnd() again
        // after this, as an end fetched earlier belongs to the line just replaced.
        host = std::make_shared<Communication::CrossOverRawCommunications>();
    }

    SimulatedLcdRegister lcd;
    SimulatedZelEndpoint zel;
    SimulatedZelEndpoint valve;
    SimulatedVorEndpoint vor{SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText()};
    SimulatedPelagonDevice pelagon;
};

// Shared by the in-memory read, the read with repeated wake-ups and the pseudo-terminal read, so a
// change to it has to hold for all three.
const char* const ZelReadGolden = "commands/golden/ZelRead.json";

// Lies under e2e, unlike the other three goldens.
const char* const ValveReadGolden = "e2e/golden/read-zelvalve.json";

const char* const VorReadGolden = "commands/golden/VorRead.json";

const char* const LcdReadGolden = "commands/golden/LcdRead.json";

TEST_F(DeviceRead, EachFamilyOverTheInMemoryPair) {
    struct Row {
        const char* family;
        std::function<void()> attach;
        const char* golden;
    };
    // The attach functions call DeviceEnd() when they run, after Restart() has made the new line.
    // Fetching the end while building the table would bind all rows to the first line.
    const Row rows[] = {
        {"Zel endpoint", [this] { zel.AttachTo(DeviceEnd()); }, ZelReadGolden},
        {"Zel valve", [this] { valve.AttachTo(DeviceEnd()); }, ValveReadGolden},
        {"Vor endpoint", [this] { vor.AttachTo(DeviceEnd()); }, VorReadGolden},
        {"LCD register", [this] { lcd.AttachTo(DeviceEnd()); }, LcdReadGolden},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.family);
        Restart();
        row.attach();
        ExpectGolden(row.golden, Read().ToJsonText(JsonForm::Host()));
    }
}

// Fifteen minutes are 900 seconds. The cases take both sides of that limit in both directions, 899
// and 900, and a full day.
TEST_F(DeviceRead, AZelEndpointIsOfferedTheClockSyncFromFifteenMinutesOffEitherWay) {
    struct Case {
        int64_t offsetSeconds;
        bool offered;
    };
    for (const auto c :
         {Case{0, false}, Case{899, false}, Case{-899, false}, Case{900, true}, Case{-900, true}, Case{86400, true}}) {
        SCOPED_TRACE(c.offsetSeconds);
        Restart();
        // The sum is formed in 64 bits, so a negative offset really subtracts: -899 gives
        // 762608701. The cast then fits it to the endpoint's 32-bit clock.
        zel.SetTime(static_cast<uint32_t>(ZelTime(Now) + c.offsetSeconds));
        zel.AttachTo(DeviceEnd());
        const auto response = Read();
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        EXPECT_EQ(Has(ActionNames(response), "Endpoint.Action.Clock-Sync"), c.offered);
        zel.Detach();
    }
}

// Higher is better here: up to 146 is REPLACE, 147 to 292 LOW, and 293 upwards GOOD. The largest
// 32-bit value guards against a signed comparison, which would take it for -1 and say REPLACE.
TEST_F(DeviceRead, AZelEndpointsBatteryTextFollowsItsFuelGauge) {
    struct Case {
        uint32_t gauge;
        const char* text;
    };
    for (const auto c : {Case{0, "REPLACE"}, Case{146, "REPLACE"}, Case{147, "LOW"}, Case{292, "LOW"},
                         Case{293, "GOOD"}, Case{0xFFFFFFFF, "GOOD"}}) {
        SCOPED_TRACE(c.gauge);
        Restart();
        zel.SetRegister(0x51, U32(c.gauge));
        zel.AttachTo(DeviceEnd());
        EXPECT_EQ(ParameterValue(Read(), "Endpoint.Parameter.Battery-Life"), c.text);
        zel.Detach();
    }
}

// The second status byte holds the type. It decides two things at once: whether the endpoint is
// offered programming or a force read, and under which group its raw reading is shown.
TEST_F(DeviceRead, AZelEndpointsTypeDecidesItsEncoderItemsAndActions) {
    struct Case {
        uint8_t type;
        bool program;  // else force read
        const char* readingGroup;
    };
    for (const auto c :
         {Case{0x00, true, "Endpoint"}, Case{0x0A, true, "Endpoint"}, Case{0x07, true, "Endpoint"},
          Case{0x01, false, "Encoder"}, Case{0x08, false, "Drissel"}, Case{0x03, false, "Drissel-LCD"}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Restart();
        zel.SetStatus(0, {0x00, c.type, 0x0C, 0x02, 0x0C, 0, 0, 0, 0, 0});
        zel.AttachTo(DeviceEnd());
        const auto response = Read();
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        const auto actions = ActionNames(response);
        EXPECT_EQ(Has(actions, "Endpoint.Action.Program-Device"), c.program);
        // The two actions exclude each other in these cases, so both are checked for every type.
        EXPECT_EQ(Has(actions, "Endpoint.Action.Force-Read"), !c.program);
        // Stays empty if the raw reading is absent, which then fails the comparison below, as no
        // case expects an empty group.
        std::string group;
        for (const auto& parameter : response.Parameters()) {
            if (parameter->Name == "Endpoint.Parameter.Current-Raw-Meter-Reading")
                group = parameter->Group.value_or("");
        }
        EXPECT_EQ(group, c.readingGroup);
        zel.Detach();
    }
}

// Types 2 and 5 end the read with DI-109 instead of a response with parameters.
TEST_F(DeviceRead, AZelGasEndpointIsNotRead) {
    for (const uint8_t type : {uint8_t{0x02}, uint8_t{0x05}}) {
        SCOPED_TRACE(static_cast<int>(type));
        Restart();
        zel.SetStatus(0, {0x00, type, 0, 0, 0, 0, 0, 0, 0, 0});
        zel.AttachTo(DeviceEnd());
        const auto response = Read();
        // Must be an ASSERT: the next line dereferences the optional.
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, "DI-109");
        zel.Detach();
    }
}

TEST_F(DeviceRead, ARandelEndpointIsNamedSoAndOfferedTheTestMode) {
    // The serial number alone makes the difference here; the status stays as the fixture set it.
    zel.SetSerialNumber(0, 65000000);
    zel.AttachTo(DeviceEnd());
    const auto response = Read();
    EXPECT_EQ(ParameterValue(response, "Endpoint.Parameter.Endpoint-Name"), "Teskar Randel");
    EXPECT_TRUE(Has(ActionNames(response), "Endpoint.Action.Test-Mode"));
}

TEST_F(DeviceRead, AZelEndpointWithAFixShowsItsCoordinates) {
    // "-12.500000" then "045.250000", a nibble each: digits, 13 the point, 15 the minus.
    zel.SetGps({0xF1, 0x2D, 0x50, 0x00, 0x00, 0x00, 0x04, 0x5D, 0x25, 0x00, 0x00, 0x00});
    // The twelve GPS bytes are two coordinates of six bytes each. F1 2D 50 opens the first as
    // minus, 1, 2, point, 5, 0; 04 5D 25 opens the second as 0, 4, 5, point, 2, 5.
    zel.AttachTo(DeviceEnd());
    const auto response = Read();
    // The texts are numbers, not the digits as sent: the trailing zeros and the longitude's
    // leading zero are gone.
    EXPECT_EQ(ParameterValue(response, "Endpoint.Parameter.Latitude"), "-12.5");
    EXPECT_EQ(ParameterValue(response, "Endpoint.Parameter.Longitude"), "45.25");
}

TEST_F(DeviceRead, AVorEndpointFromEightyMillionIsOfferedHighPower) {
    struct Case {
        uint32_t serial;
        bool offered;
    };
    for (const auto c : {Case{79'999'999, false}, Case{80'000'000, true}}) {
        SCOPED_TRACE(c.serial);
        Restart();
        // The serial number is stored in two parts, the low 24 bits and the high byte. 80000000 is
        // 0x04C4B400, so the field gets 0xC4B400 and the high byte 0x04.
        vor.SetSerialField(c.serial & 0xFFFFFF, static_cast<uint8_t>(c.serial >> 24));
        vor.AttachTo(DeviceEnd());
        const auto response = Read();
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        // Confirms that the read joined both parts again. Without the high byte both cases would
        // fall far below the limit, and the second would fail for a reason hard to see.
        EXPECT_EQ(ParameterValue(response, "Endpoint.Parameter.Serial-Number"), std::to_string(c.serial));
        EXPECT_EQ(Has(ActionNames(response), "Endpoint.Action.High-Power"), c.offered);
        vor.Detach();
    }
}

// One status byte carries both the type and the flags: 0x01 and 0x29 offer the force read, 0x00
// and 0x98 programming, and 0x05 neither, yet the read still succeeds.
TEST_F(DeviceRead, AVorEndpointsTypeDecidesItsActionAndItsFlagsAreReadAgain) {
    struct Case {
        uint8_t status;
        std::string action;  // empty: neither
        std::optional<std::string> flags;
    };
    for (const auto& c : {Case{0x01, "Endpoint.Action.Force-Read", std::nullopt},
                          Case{0x00, "Endpoint.Action.Program-Device", std::nullopt},
                          Case{0x29, "Endpoint.Action.Force-Read", "Encoder Error"},
                          Case{0x98, "Endpoint.Action.Program-Device", "Meter No Usage,Meter Reverse Flow,Tamper"},
                          Case{0x05, "", std::nullopt}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        Restart();
        vor.SetMemory(0x0213, {c.status});
        vor.AttachTo(DeviceEnd());
        const auto response = Read();
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        const auto actions = ActionNames(response);
        // For 0x05 the expected action is empty and equals neither name, so both lines then demand
        // that the action is absent.
        EXPECT_EQ(Has(actions, "Endpoint.Action.Force-Read"), c.action == "Endpoint.Action.Force-Read");
        EXPECT_EQ(Has(actions, "Endpoint.Action.Program-Device"), c.action == "Endpoint.Action.Program-Device");
        // Several flags form one text joined by commas without blanks. With no flag to show,
        // nullopt is expected rather than an empty text.
        EXPECT_EQ(ParameterValue(response, "Endpoint.Parameters.Status-Indicators"), c.flags);
        vor.Detach();
    }
}

// Position 5 is Restricted, 6 to 94 Partial, 95 to 100 Open, and 101 is out of range. The battery
// value runs opposite to the endpoint's gauge: up to 455 is GOOD, 456 to 467 LOW, and from 468
// REPLACE.
TEST_F(DeviceRead, AValvesReadingsBecomeItsTexts) {
    struct Case {
        uint8_t position;
        uint16_t battery;
        const char* positionText;
        const char* batteryText;
    };
    for (const auto c : {Case{5, 455, "Restricted", "GOOD"}, Case{6, 456, "Partial", "LOW"},
                         Case{94, 467, "Partial", "LOW"}, Case{95, 468, "Open", "REPLACE"},
                         Case{100, 0, "Open", "GOOD"}, Case{101, 0xFFFF, "Error Unknown", "REPLACE"}}) {
        SCOPED_TRACE(static_cast<int>(c.position));
        Restart();
        valve.SetRegister(0xA0, {c.position});
        valve.SetRegister(0x32, U16(c.battery));
        valve.AttachTo(DeviceEnd());
        const auto response = Read();
        EXPECT_EQ(ParameterValue(response, "Valve.Parameter.Position"), c.positionText);
        EXPECT_EQ(ParameterValue(response, "Valve.Parameter.Battery-Life"), c.batteryText);
        valve.Detach();
    }
}

// Mode 0 is the test mode. The top bit of the status word, 0x8000, marks a new valve, which blocks
// movement even in test mode and adds a warning.
TEST_F(DeviceRead, AValveMovesOnlyInTestModeAndANewValveMustBeHomedFirst) {
    struct Case {
        uint8_t mode;
        uint16_t status;
        bool movable;
        bool warned;
    };
    for (const auto c : {Case{0, 0x0000, true, false}, Case{1, 0x0000, false, false}, Case{0, 0x8000, false, true},
                         Case{2, 0x8002, false, true}}) {
        // Packs both inputs into one number for the trace: mode 2 with status 0x8002 shows as
        // 163842.
        SCOPED_TRACE(static_cast<int>(c.mode) * 0x10000 + c.status);
        Restart();
        valve.SetRegister(0x1B, {c.mode});
        valve.SetRegister(0x13, U16(c.status));
        valve.AttachTo(DeviceEnd());
        const auto response = Read();
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        // Guards the fixed positions used below; the first three actions are the ones that move
        // the valve.
        ASSERT_EQ(response.Actions().size(), 5u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(response.Actions()[i]->Enabled, c.movable) << i;
        // Depends on the mode alone: a new valve in mode 2 can still be sent to test mode while
        // its first three actions are disabled.
        EXPECT_EQ(response.Actions()[3]->Enabled, c.mode != 0);  // the test-mode action
        EXPECT_EQ(ParameterValue(response, "Valve.Parameter.Operating-Mode"), c.mode == 0 ? "Test" : "Active");
        EXPECT_EQ(response.Messages.has_value(), c.warned);
        if (c.warned) {
            ASSERT_EQ(response.Messages->size(), 1u);
            EXPECT_EQ((*response.Messages)[0].MessageText, "New Valve Detected. Re-Home Action is Required.");
            EXPECT_EQ((*response.Messages)[0].MessageSeverity, Ostrel::Model::Message::Severity::warning);
        }
        valve.Detach();
    }
}

TEST_F(DeviceRead, AValveReplyTooShortForItsValueIsAnError) {
    // One byte where the read expects the two of a 16-bit value.
    valve.SetRegister(0x13, {0x00});
    valve.AttachTo(DeviceEnd());
    const auto response = Read();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-103");
    // Register 0x1B is asked for after 0x13, so no request for it means the error ended the read
    // at once instead of being gathered.
    EXPECT_EQ(valve.RequestsOf(0x1B).size(), 0u);  // the read stopped there
}

TEST_F(DeviceRead, AnLcdRegisterReadsEachOfItsBlocks) {
    lcd.AttachTo(DeviceEnd());
    ASSERT_EQ(Read().Status, ResponseStatus::Success);
    // An exact count over the whole read, so it fails both when a block is left out and when one
    // is asked for twice.
    EXPECT_EQ(lcd.Register().Requests().size(), 7u);
}

constexpr uint16_t ForceMeterRead = 0x0201;

// Time passes after each piece the host writes, before its next request, as
// on a line: the device keeps being heard within its wake-up delay, while the
// time since it was first heard grows past it.
class PacedRead : public DeviceRead {
protected:
    // Listens on the device's end of the present line. Restart() makes a new line without this
    // listener, so a loop must call PaceLine() again after it.
    void PaceLine(int64_t milliseconds) {
        // A timer left from an earlier line would otherwise keep the new listener from starting
        // one.
        pending_.reset();
        DeviceEnd().AddDataReceived([this, milliseconds](Communication::IRawCommunications&, const auto&) {
            // A request may arrive in several pieces; while a step is waiting, further pieces add
            // no more time.
            if (pending_) return;
            // Fires once after 1 ms, the zero period meaning no repeat, so the clock moves after
            // the write has returned and not in the middle of it.
            pending_ = clock.StartTimer(Services::Milliseconds{1}, Services::Milliseconds{0}, [this, milliseconds] {
                // Cleared before the clock moves, because Advance may let the host write again,
                // and that write must be able to start its own step.
                pending_.reset();
                clock.Advance(milliseconds);
            });
        });
    }

private:
    // Set while a step is waiting; the listener uses it as its flag.
    std::unique_ptr<Services::ITimer> pending_;
};

// Detection's wake-up is the read's only one: the device answered it, so the
// family's first request finds it awake, and the body asks on the facade
// detection opened instead of installing the wake-up again.
TEST_F(PacedRead, AWholeReadWakesItsDeviceOnce) {
    // A meter of the newer platform: its five read sets without a pause between them.
    pelagon.SetProductCode(0x0700);
    // Answers the force read with the reading and the acknowledgement in one packet, as the read
    // forces this device before it collects its data.
    pelagon.SetHandler(ForceMeterRead, [](const auto&, SimulatedPelagonDevice::Reply& reply) {
        reply.Packet.Parameters.Add(Pelagon::PelagonCoreKey::CurrentMeterReading, uint32_t{4321});
        reply.KeyAcknowledges.push_back({ForceMeterRead, 0});
    });
    struct Row {
        const char* family;
        std::function<void()> attach;
        // Called after the read, so it returns the number of wake-ups the read caused.
        std::function<int()> bursts;
        const char* code;  // none: success
    };
    const Row rows[] = {
        {"Zel endpoint", [this] { zel.AttachTo(DeviceEnd()); }, [this] { return zel.WakeupCount(); }, nullptr},
        {"Zel valve", [this] { valve.AttachTo(DeviceEnd()); }, [this] { return valve.WakeupCount(); }, nullptr},
        {"newer platform", [this] { pelagon.AttachTo(DeviceEnd()); }, [this] { return pelagon.WakeupCount(); },
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.family);
        Restart();
        // One step is 3/5 of the delay and keeps the device awake; two steps make 6/5, more than
        // the delay. A channel that counted from the first byte heard would therefore wake the
        // device a second time.
        PaceLine(PgComms::WakeupDelayMilliseconds * 3 / 5);
        row.attach();
        const auto response = Read();
        if (row.code == nullptr) {
            EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        } else {
            ASSERT_TRUE(response.Error.has_value());
            EXPECT_EQ(response.Error->Code, row.code);
        }
        EXPECT_EQ(row.bursts(), 1);
    }
}

TEST_F(PacedRead, AZelForceReadWakesTheEndpointOnce) {
    // Paced by this protocol's own delay; the other tests use the constant of the protocol they
    // exercise.
    PaceLine(ZelComms::WakeupDelayMilliseconds * 3 / 5);
    zel.AttachTo(DeviceEnd());
    IrForceReadCommand command([this] { return NewChannel(); }, TimedEnvironment());
    EXPECT_EQ(command.Execute().Status, ResponseStatus::Success);
    // The force request itself must go out once: a repeat would also be a sign that the endpoint
    // had fallen asleep.
    EXPECT_EQ(zel.RequestsOf(0x60).size(), 1u);
    EXPECT_EQ(zel.WakeupCount(), 1);
}

// The Vor attempt before the register must not start the channel's wake-up
// stopwatch (it once did by polling the channel 2 s before the register was
// heard, so the register's first request woke it again).
TEST_F(PacedRead, AWholeRegisterReadWakesTheRegisterOnce) {
    PaceLine(DrisselLcdComms::WakeupDelayMilliseconds * 3 / 5);
    lcd.AttachTo(DeviceEnd());
    ASSERT_EQ(Read().Status, ResponseStatus::Success);
    EXPECT_EQ(lcd.Register().WakeupCount(), 1);
}

// The one wake-up per read relies on the channel's own bookkeeping, which must
// still wake a device that has been silent for longer than its delay.
TEST_F(PacedRead, AZelEndpointSilentLongerThanItsWakeupDelayIsWokenAgain) {
    // One millisecond past the delay, so a single step is enough to let the endpoint fall asleep.
    PaceLine(ZelComms::WakeupDelayMilliseconds + 1);
    zel.AttachTo(DeviceEnd());
    // The same golden as the plain read: waking again must not alter the data.
    ExpectGolden(ZelReadGolden, Read().ToJsonText(JsonForm::Host()));
    // Woken before each request: the burst's reply read is a good read too.
    EXPECT_GT(zel.WakeupCount(), 2);
}

// The read through the real serial channel on the slave side of a pty whose
// master the simulator serves.
template <class Simulator>
std::string ReadOverAPty(Simulator& simulator, ManualClock& clock, const CommandEnvironment& environment) {
    // Declared before the command, whose channel opens the slave by name, so it is destroyed after
    // it.
    Pty pty;
    simulator.Serve(pty);
    // The bytes cross a real terminal while the clock is manual, so the clock must grant some real
    // time before a line counts as silent.
    clock.SetRealGrace(Testing::SilentLineGrace);
    IrReadCommand command(
        [&] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock);
        },
        environment);
    const auto response = command.Execute();
    // The simulator belongs to the fixture and outlives the pty, so it has to let go of the pty
    // before this function returns.
    simulator.Detach();
    return response.ToJsonText(JsonForm::Host());
}

TEST_F(DeviceRead, AZelEndpointOverAPseudoTerminalThroughTheSerialChannel) {
    // Expects the golden of the in-memory read, so the serial channel may not change a byte of the
    // result.
    ExpectGolden(ZelReadGolden, ReadOverAPty(zel, clock, TimedEnvironment()));
}

TEST_F(DeviceRead, AnLcdRegisterOverAPseudoTerminalThroughTheSerialChannel) {
    // Uses the plain environment, whereas the in-memory read of the register had the fixed time,
    // and expects the same golden from both.
    ExpectGolden(LcdReadGolden, ReadOverAPty(lcd, clock, Environment()));
}

}  // namespace
}  // namespace Varnok::Testing
