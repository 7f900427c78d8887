// The operating mode module and the connector's data extraction and cancel:
// the port check, an unopenable port, the action each method passes, the
// days an extraction asks for, and what a cancel finds, against the
// simulated devices on the in-memory pair.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "DeviceModulesFixture.hpp"
#include "HostedModules.hpp"
#include "app/ReactPackageProvider.hpp"
#include "app/modules/ReactConnector.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/services/ThreadPool.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/DataLogKeyHandlers.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/core/TimeZone.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;
using Modules::InfraredChannels;
using Modules::ReactConnector;

namespace {

// The six mode methods by the names the host registers. The count of channels in the unopenable
// port test depends on this length.
const char* const ModeMethods[] = {
    "operatingModeStart",    "operatingModeStop",      "operatingModePause",
    "operatingModeActivate", "operatingModeHibernate", "operatingModeTestMode",
};

// Builds a module through its table rows, so the tests call methods by their registered names, as
// the host would. The channel maker decides what the module finds at the port: a simulated device
// or a failure to open.
class DeviceActions : public Testing::DeviceModulesFixture {
protected:
    Testing::TableModule Modes(ChannelMaker channels) { return Module("OperatingModeModule", std::move(channels)); }
    Testing::TableModule Connector(ChannelMaker channels) { return Module("ReactConnector", std::move(channels)); }
};

TEST_F(DeviceActions, WithoutAPortEveryModeRejectsBeforeAnyChannel) {
    auto modes = Modes(ToDevice());
    // A null, an empty and a blank port all count as not configured.
    for (const char* port : {static_cast<const char*>(nullptr), "", "  "}) {
        SetPort(port);
        for (const char* name : ModeMethods) {
            SCOPED_TRACE(name);
            Testing::Outcome outcome;
            Run(outcome, [&](auto p) { modes.Call(name, std::move(p)); });
            ASSERT_TRUE(outcome.rejected);
            EXPECT_EQ(outcome.rejected->Code, "DI-113");
            EXPECT_EQ(outcome.rejected->Message, "The IR COM Port has not been configured");
        }
    }
    // None of the 18 calls, six methods for each of three ports, may get as far as making a
    // channel.
    EXPECT_EQ(channelsMade, 0);
}

TEST_F(DeviceActions, AnUnopenablePortRejectsEveryModeWithItsOwnDataAndNoResponse) {
    SetPort("/dev/ttyUSB9");
    auto modes = Modes(Unopenable());
    for (const char* name : ModeMethods) {
        SCOPED_TRACE(name);
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { modes.Call(name, std::move(p)); });
        ASSERT_TRUE(outcome.rejected);
        EXPECT_EQ(outcome.rejected->Code, "DI-140");
        EXPECT_EQ(outcome.rejected->Message, "Serial port invalid or already in use.");
        // The whole of the user data is compared, so an added "response" member would fail here.
        EXPECT_EQ(outcome.rejected->UserInfo->dump(), R"({"link":"Settings"})");
    }
    // One channel for each method: a port that cannot be opened is tried once and not again.
    EXPECT_EQ(channelsMade, 6);
}

// The host's methods are the module's table: each answers the canned data of its own name.
TEST_F(DeviceActions, EachRegisteredModeMethodAnswersItsOwnCannedData) {
    // Without a port a method that missed its canned data would reject, so a resolved promise
    // shows the file was used.
    SetPort(nullptr);
    const std::pair<const char*, const char*> methods[] = {
        {"operatingModeStart", "OperatingModeStart"},         {"operatingModeStop", "OperatingModeStop"},
        {"operatingModePause", "OperatingModePause"},         {"operatingModeActivate", "OperatingModeActivate"},
        {"operatingModeHibernate", "OperatingModeHibernate"}, {"operatingModeTestMode", "OperatingModeTestMode"},
    };
    // Each file holds its own name as data, so a method wired to another's file gives a visibly
    // wrong answer.
    for (const auto& [method, fake] : methods)
        WriteFile(std::string(fake) + ".json", R"({"data":")" + std::string(fake) + R"("})");
    auto registered = Modes(ToDevice());
    // Equal sizes mean that the module registers no mode method beyond those listed here.
    EXPECT_EQ(registered.methods.size(), std::size(methods));
    for (const auto& [method, fake] : methods) {
        SCOPED_TRACE(method);
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { registered.Call(method, std::move(p)); });
        EXPECT_EQ(outcome.resolved, fake);
    }
    EXPECT_EQ(channelsMade, 0);
}

TEST_F(DeviceActions, CannedDataAnswersAModeUnderItsOwnName) {
    SetPort(nullptr);
    WriteFile("OperatingModeHibernate.json", R"({"data":"hibernating"})");
    auto modes = Modes(ToDevice());
    Testing::Outcome hibernate, stop;
    // Canned data is looked up before the port check: hibernate has a file and resolves, while
    // stop has none, goes on to the port check and is rejected.
    Run(hibernate, [&](auto p) { modes.Call("operatingModeHibernate", std::move(p)); });
    Run(stop, [&](auto p) { modes.Call("operatingModeStop", std::move(p)); });
    EXPECT_EQ(hibernate.resolved, "hibernating");
    ASSERT_TRUE(stop.rejected);
    EXPECT_EQ(stop.rejected->Code, "DI-113");
    EXPECT_EQ(channelsMade, 0);
}

// The Zel endpoint shows the action each method passed: Activate has no Zel
// mode and is refused by its own name.
TEST_F(DeviceActions, EachModeMethodPassesItsOwnAction) {
    SetPort("/dev/ttyUSB0");
    struct Case {
        const char* name;
        // The mode the endpoint should end in. No value means the action must be refused.
        std::optional<uint8_t> mode;
        const char* method;  // as the host registers it
    };
    const Case cases[] = {
        {"start", 2, "operatingModeStart"},         {"stop", 0, "operatingModeStop"},
        {"pause", 1, "operatingModePause"},         {"activate", std::nullopt, "operatingModeActivate"},
        {"hibernate", 7, "operatingModeHibernate"}, {"test mode", 5, "operatingModeTestMode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh: the endpoint leaves the old line before that line is replaced,
        // and the shared wake-up state is reset so that one case cannot affect the next.
        zel.Detach();
        Commands::MruWakeup::Reset();
        line = std::make_shared<Varnok::Communication::CrossOverRawCommunications>();
        zel.SetFirmwareVersion(1, 0, 0);
        // No case expects 3, so an accepted action is seen to change the mode, and a refused one
        // is seen to leave it alone.
        zel.SetOperatingMode(3);
        zel.AttachTo(line->CrossCommunications());
        auto modes = Modes(ToDevice());
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { modes.Call(c.method, std::move(p)); });
        if (c.mode) {
            ASSERT_TRUE(outcome.resolved) << outcome.rejected->Message.value_or("");
            EXPECT_EQ(zel.OperatingMode(), *c.mode);
        } else {
            ASSERT_TRUE(outcome.rejected);
            EXPECT_EQ(outcome.rejected->Code, "DI-133");
            EXPECT_EQ(outcome.rejected->Message, "'Activate' is not a valid operating mode");
            // The response travels as JSON text inside the user data, so it has to be parsed on
            // its own.
            const auto response = Json::parse(outcome.rejected->UserInfo->at("response").get<std::string>());
            EXPECT_EQ(response["error"]["code"], "DI-133");
            EXPECT_EQ(zel.OperatingMode(), 3);
        }
    }
}

TEST_F(DeviceActions, TestModeAnswersTheIndentedCamelCasedEnvelopeWithoutTheAction) {
    SetPort("/dev/ttyUSB0");
    zel.SetFirmwareVersion(1, 0, 0);
    zel.AttachTo(line->CrossCommunications());
    auto modes = Modes(ToDevice());
    Testing::Outcome outcome;
    Run(outcome, [&](auto p) { modes.Call("operatingModeTestMode", std::move(p)); });
    ASSERT_TRUE(outcome.resolved) << outcome.rejected->Message.value_or("");
    // Compared as text, so the indent, the member order and the letter case of the names all
    // count.
    EXPECT_EQ(*outcome.resolved, R"({
  "status": "success",
  "productCode": 1024,
  "serialNumber": 0,
  "error": null
})");
    EXPECT_EQ(zel.OperatingMode(), 5);
}

// The days asked of the Kavlo G2 meter: the extraction reads the days asked
// for and the day before them.
TEST_F(DeviceActions, ExtractDataAsksForTheIntervalsDaysOrNinety) {
    // Days are counted below by dividing times by 86400, which gives UTC days. Fixing the zone
    // keeps the machine's own setting out of the result.
    Varnok::Testing::ScopedTimeZone utc("UTC0");
    SetPort("/dev/ttyUSB0");
    struct Case {
        const char* parameters;
        // Distinct days expected in the requests, one more than the days asked for: "7" gives 8,
        // and the default of 90 gives 91.
        std::size_t days;
    };
    const Case cases[] = {
        {"", 91},
        {"  ", 91},
        {"{}", 91},
        {R"({"interval":"30"})", 31},
        {"{\"interval\":\"7\", // a week\n}", 8},
        // Not a decimal number: the default, not a year.
        {R"({"interval":"thirty"})", 91},
        {R"({"interval":""})", 91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        // The meter is detached, loaded again and put on a new line for each case, so that no
        // state of an earlier extraction is left over.
        meter.Detach();
        Commands::MruWakeup::Reset();
        line = std::make_shared<Varnok::Communication::CrossOverRawCommunications>();
        meter.Load({});
        Varnok::Testing::PlayKavloG2Meter(meter);
        auto dataLog = Varnok::Testing::KavloG2MeterDataLog();
        dataLog.Interval = 21600;
        dataLog.PageSize = 4;
        dataLog.First = 0;
        Varnok::Testing::AddDataLogHandler(meter, dataLog);
        meter.SetValue(0x0203, {0x60, 0x54, 0x00, 0x00});
        meter.AttachTo(line->CrossCommunications());
        auto connector = Connector(ToDevice());
        // The meter keeps a list of its requests. Counting starts from this size, so that only
        // those the extraction sends are looked at.
        const auto before = meter.Requests().size();
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { connector.Call("extractData", std::move(p), c.parameters); });
        ASSERT_TRUE(outcome.resolved) << outcome.rejected->Message.value_or("");
        // A set, because a day that is asked for more than once must count once.
        std::set<uint32_t> days;
        const auto requests = meter.Requests();
        for (std::size_t i = before; i < requests.size(); ++i)
            for (const auto& parameter : requests[i]->Parameters) {
                // Only a parameter with this key that carries data gives a start time to count.
                if (parameter->KeyValue != 0x22 || !parameter->HasData()) continue;
                // The read position may have been moved when the request was handled, so it is put
                // back before the time is read.
                parameter->Data->SeekToBeginning();
                const uint32_t first = parameter->Data->ReadUInt32();
                // Rounds down to the start of the day: 90000 leaves a remainder of 3600 and
                // becomes 86400.
                days.insert(first - first % 86400);
            }
        EXPECT_EQ(days.size(), c.days);
    }
}

// A clock that stands still, so that limits reckoned from the current day are the same on each
// run.
struct FixedTime final : Varnok::Services::ITimeProvider {
    explicit FixedTime(Varnok::DateTime at) : At(at) {}
    Varnok::DateTime UtcNow() const override { return At; }
    Varnok::DateTime At;
};

// 2026-12-27 12:00 is 739,976 whole days after the calendar's first day; the
// walk back reads the day before the first one asked, so 739,975 is the most.
const FixedTime LateIn2026(Varnok::DateTime(2026, 12, 27, 12, 0, 0, 0, Varnok::DateTimeKind::Utc));

TEST(ExtractDataDays, AskedDaysReachFromOneDayToTheCalendarsFirstDay) {
    // Puts the interval inside a JSON string, since the connector takes the days as text and
    // refuses a bare number.
    const auto days = [](const char* interval) {
        return ReactConnector::DaysToExtract(std::string(R"({"interval":")") + interval + "\"}", LateIn2026.At);
    };
    EXPECT_EQ(days("1"), 1);
    // A leading plus sign is accepted.
    EXPECT_EQ(days("+30"), 30);
    EXPECT_EQ(days("739975"), 739975);
    // These are whole numbers outside the range, so they throw instead of falling back to 90 as
    // "thirty" does. " -0 " shows that blanks and a sign around zero do not hide it, 739976 is one
    // past the limit, and the two extremes of a 32-bit integer must not overflow in the day
    // arithmetic.
    for (const char* interval : {"0", " -0 ", "-5", "-2147483648", "739976", "2147483647"}) {
        SCOPED_TRACE(interval);
        EXPECT_THROW(days(interval), Varnok::FormatException);
    }
}

TEST_F(DeviceActions, ExtractDataParametersThatAreNoJsonOrANumberIntervalRejectBeforeAnyChannel) {
    SetPort("/dev/ttyUSB0");
    ReactConnector::Platform platform;
    // The messages below name 739975 as the limit. With the real clock that number would grow by
    // one each day.
    platform.Time = &LateIn2026;
    // Built by hand and not through Connector, so that it takes the fixed clock and so that Cancel
    // can be called below on the very same object.
    ReactConnector connector(services, {Environment(), ToDevice(), std::nullopt}, platform);
    const Testing::TableModule methods("ReactConnector", connector);
    const struct {
        const char* parameters;
        // Null where only the rejection itself is checked and not its wording.
        const char* message;
    } cases[] = {
        {R"({"interval":30})", nullptr},
        {"not json", nullptr},
        {R"({"interval":null})", nullptr},
        // No days, days back, or days before the calendar: nothing to ask the meter.
        {R"({"interval":"0"})", "The data-log \"interval\" must be a number of days from 1 to 739975."},
        {R"({"interval":" -0 "})", "The data-log \"interval\" must be a number of days from 1 to 739975."},
        {R"({"interval":"-5"})", "The data-log \"interval\" must be a number of days from 1 to 739975."},
        {R"({"interval":"739976"})", "The data-log \"interval\" must be a number of days from 1 to 739975."},
        {R"({"interval":"2147483647"})", "The data-log \"interval\" must be a number of days from 1 to 739975."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { methods.Call("extractData", std::move(p), c.parameters); });
        ASSERT_TRUE(outcome.rejected);
        // These rejections carry no code at all, unlike the coded ones for a missing or unopenable
        // port.
        EXPECT_FALSE(outcome.rejected->Code.has_value());
        if (c.message) {
            EXPECT_EQ(outcome.rejected->Message, c.message);
        }
    }
    EXPECT_EQ(channelsMade, 0);
    // Nothing was started, so there is nothing to cancel.
    Testing::Outcome cancel;
    // A refused extraction must not be remembered as an active action, or this cancel would
    // resolve.
    connector.Cancel(*cancel.Promise());
    ASSERT_TRUE(cancel.rejected);
    EXPECT_EQ(cancel.rejected->Code, "DI-114");
}

// Through the host: the valve move is held inside its channel factory, so
// the cancel reaches it while it runs, and still answers once it has ended.
class HostedCancel : public Testing::HostedModulesTest {
protected:
    void SetUp() override {
        // Calls the LocalFolderTest step directly, passing over the one in HostedModulesTest,
        // because the package is created here with a channel factory of its own.
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
        ReactPackageProvider::Options options;
        // Two levels: the outer function takes the configuration and returns a factory, and the
        // factory does the waiting. Both keep this fixture's address, so it must outlive the work
        // on the pool.
        options.Channels = [this](const Communication::CommConfiguration&) -> InfraredChannels::ChannelFactory {
            return [this]() -> InfraredChannels::ChannelPtr {
                // Tells the test that the move has reached its channel. A promise can be set only
                // once, so a test here may let just one action get this far.
                entered.set_value();
                releasing.wait();
                // Once released, the move ends as a port failure, so no simulated device is
                // needed.
                throw Domain::Communication::ForwardErrorException(Model::CodedErrors::InvalidSerialPort());
            };
        };
        provider = std::make_unique<ReactPackageProvider>(services, std::move(options));
        provider->CreatePackage(host);
    }
    void TearDown() override {
        // If a test stops early the factory is still waiting, and Idle would never return. The
        // flag is there because setting the promise a second time throws.
        if (!released) release.set_value();
        // The work has to end before the fixture's members are destroyed, since the factory uses
        // them.
        Idle();
        HostedModulesTest::TearDown();
    }
    // Sends a call without waiting for the work it starts.
    void Start(const std::string& method) {
        // Ids count up from 1 in the order of the calls, and the expected answers below rely on
        // that.
        const Json line{{"type", "call"}, {"id", ++lastId}, {"module", "ReactConnector"}, {"method", method}};
        bridge.HandleLine(host, line.dump());
    }

    std::promise<void> entered, release;
    // Must be declared after release, because members are initialised in order of declaration and
    // this one takes its future from release.
    std::shared_future<void> releasing = release.get_future().share();
    bool released = false;
};

TEST_F(HostedCancel, CancelFindsTheValveMoveWhileItRunsAndAfterItEnded) {
    HostServices::Settings::Values()->comport = "/dev/ttyUSB0";
    // Nothing has run yet, so this first cancel is rejected, with Status 1 in its response.
    Start("cancel");
    EXPECT_EQ(
        Answer().dump(),
        R"({"type":"reject","id":1,"code":"DI-114","message":"No active actions to cancel","userInfo":{"response":"{\"Status\":1,\"Error\":null}"}})");
    Start("openValve");
    // Without this wait the cancel could arrive before the move has started, and the result would
    // depend on timing.
    entered.get_future().wait();
    Start("cancel");
    // The cancel, id 3, is answered while the move, id 2, is still held, so it does not wait for
    // the move to end.
    EXPECT_EQ(Answer().dump(), R"({"type":"resolve","id":3,"value":"{\"Status\":2,\"Error\":null}"})");
    release.set_value();
    // Set together with the release, so that TearDown does not release again.
    released = true;
    Idle();
    const auto moved = Answer();
    EXPECT_EQ(moved["id"], 2);
    EXPECT_EQ(moved["code"], "DI-140");
    // The ended move is still remembered, so this cancel gets Status 2 and not the rejection of
    // the first one.
    Start("cancel");
    EXPECT_EQ(Answer()["value"], R"({"Status":2,"Error":null})");
}

}  // namespace

namespace {

using SettingsThroughTheHost = Varnok::Ostrel::Testing::HostedModulesTest;

// With the pool held, the input thread only queues the settings calls; once
// free, they run in call order.
TEST_F(SettingsThroughTheHost, SettingsCallsRunOnThePoolInCallOrder) {
    std::promise<void> release;
    auto releasing = release.get_future().share();
    // Two tasks wait on the same release, each keeping one worker of the pool busy. The shared
    // future is copied into each of them.
    for (int i = 0; i < 2; ++i) pool.Post([releasing] { releasing.wait(); });
    for (const char* port : {"/dev/a", "/dev/b"}) {
        const Json update{{"type", "call"},
                          {"id", ++lastId},
                          {"module", "SettingsModule"},
                          {"method", "updateSettings"},
                          {"args", Json::array({Json{{"comport", port}}.dump()})}};
        bridge.HandleLine(host, update.dump());
    }
    // The fixed id follows the two updates, which took 1 and 2.
    bridge.HandleLine(host, R"({"type":"call","id":3,"module":"SettingsModule","method":"getSettings"})");
    // No call may be answered on the input thread while the pool is held.
    EXPECT_TRUE(Lines().empty());
    release.set_value();
    Idle();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Answers 1, 2 and 3 in that order show that the calls did not overtake one another.
        EXPECT_EQ(lines[i]["id"], i + 1);
        EXPECT_EQ(lines[i]["type"], "resolve");
    }
    // The read comes last, so it must see the second update and not the first.
    EXPECT_EQ(Json::parse(lines[2]["value"].get<std::string>())["comport"], "/dev/b");
}

}  // namespace
