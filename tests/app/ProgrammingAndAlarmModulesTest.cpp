// The programming, alarm and device-list modules: the fake data, the port
// check before any channel, where an unopenable port is answered, and whole
// runs against the simulated Kavlo meter on the in-memory pair.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "DeviceModulesFixture.hpp"
#include "app/modules/DeviceModule.hpp"
#include "app/modules/ProgrammingModule.hpp"
#include "commands/base/ActionConfirmationCode.hpp"
#include "commands/devicelist/GetDeviceListCommand.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/services/ThreadPool.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;
using Modules::InfraredChannels;

namespace {

// Drives the device calls of the programming, alarm and device modules and checks how each one
// settles. Run hands a fresh promise to a lambda, which moves it into the module, and the Outcome
// then holds either the resolved text or the rejection. The channel maker given to a module
// decides what a call meets: ToDevice or Unopenable, with channelsMade counting the channels asked
// for. A run against the meter needs the port set, the meter prepared and the meter attached to
// the crossed end of the line before the call is made.
class DeviceFacingModules : public Testing::DeviceModulesFixture {};

// The device-facing modules over one channel maker.
struct DeviceModules {
    // All three modules get the same maker, so one test argument decides the channel behind every
    // row of DeviceCalls. No settings are handed over here, which is why zeroTotalizer called
    // through this struct against the meter is refused with DI-103.
    DeviceModules(Testing::DeviceModulesFixture& fixture, const InfraredChannels::ChannelMaker& channels)
        : programming(fixture.Module("ProgrammingModule", channels)),
          alarms(fixture.Module("AlarmsModule", channels)),
          misc(fixture.Module("MiscMeterModule", channels)) {}
    Testing::TableModule programming;
    Testing::TableModule alarms;
    Testing::TableModule misc;
};

// One row for each call, so that a rule for all of them is tested by a loop. The modules come in
// as an argument instead of being captured, because the table is built before any test has made
// its own.
struct DeviceCall {
    const char* name;
    std::function<void(DeviceModules&, Host::PromisePtr)> call;
    // Whether the channel is opened by the command (a failure to open is its response).
    bool openedByCommand;
    // The name of its canned data.
    const char* fakeData;
};

// The "{}" arguments are mere fillers: the tests that loop over this table stop at the port check,
// at the opening or at the canned data, so no request text from here gets to a meter. A new device
// call added as a row is covered by all three loops.
const DeviceCall DeviceCalls[] = {
    {"getProgramData", [](auto& m, auto p) { m.programming.Call("getProgramData", std::move(p)); }, true,
     "GetProgramData"},
    {"setProgramData", [](auto& m, auto p) { m.programming.Call("setProgramData", std::move(p), "{}"); }, true,
     "SetProgramData"},
    {"getActiveAlarms", [](auto& m, auto p) { m.alarms.Call("getActiveAlarms", std::move(p)); }, false,
     "GetActiveAlarms"},
    {"clearAlarms", [](auto& m, auto p) { m.alarms.Call("clearAlarms", std::move(p), "{}"); }, false, "ClearAlarms"},
    {"zeroTotalizer", [](auto& m, auto p) { m.misc.Call("zeroTotalizer", std::move(p)); }, false, "ZeroTotalizer"},
};

TEST_F(DeviceFacingModules, WithoutAPortEveryDeviceCallRejectsBeforeAnyChannel) {
    DeviceModules modules(*this, ToDevice());
    // A null, an empty and a blank port all count as not configured. The cast is needed because
    // the braced list must have one element type, and a bare nullptr would not deduce to const
    // char*.
    for (const char* port : {static_cast<const char*>(nullptr), "", "  "}) {
        SetPort(port);
        for (const auto& c : DeviceCalls) {
            SCOPED_TRACE(c.name);
            Testing::Outcome outcome;
            Run(outcome, [&](auto p) { c.call(modules, std::move(p)); });
            // The assertion leaves the test on failure, which keeps the lines below from
            // dereferencing an empty rejection.
            ASSERT_TRUE(outcome.rejected);
            EXPECT_EQ(outcome.rejected->Code, "DI-113");
            EXPECT_EQ(outcome.rejected->Message, "The IR COM Port has not been configured");
            // The dumped text is compared, so an additional member would fail as well as a wrong
            // link.
            EXPECT_EQ(outcome.rejected->UserInfo->dump(), R"({"link":"Settings"})");
        }
    }
    // Three ports times five calls make fifteen rejections, and none of them may have asked the
    // maker for a channel.
    EXPECT_EQ(channelsMade, 0);
}

// The programming module's command opens the channel, so the failure comes
// back as its response; the alarm module opens it first and rejects at once.
TEST_F(DeviceFacingModules, AnUnopenablePortIsAnsweredByWhoeverOpensIt) {
    // The path only has to be non-blank: it carries the calls past the DI-113 check, so that the
    // failure comes from the opening.
    SetPort("/dev/ttyUSB9");
    DeviceModules modules(*this, Unopenable());
    for (const auto& c : DeviceCalls) {
        SCOPED_TRACE(c.name);
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { c.call(modules, std::move(p)); });
        ASSERT_TRUE(outcome.rejected);
        EXPECT_EQ(outcome.rejected->Code, "DI-140");
        EXPECT_EQ(outcome.rejected->Message, "Serial port invalid or already in use.");
        // Code and message are the same on both routes, so only UserInfo shows who opened the
        // channel: the command's response text, or the link to the settings.
        if (c.openedByCommand) {
            // The response travels as a string that itself contains JSON, hence the second parse.
            const auto response = Json::parse(outcome.rejected->UserInfo->at("response").get<std::string>());
            EXPECT_EQ(response["Status"], "Error");
            EXPECT_EQ(response["Error"]["Code"], "DI-140");
        } else {
            EXPECT_EQ(outcome.rejected->UserInfo->dump(), R"({"link":"Settings"})");
        }
    }
}

TEST_F(DeviceFacingModules, CannedDataAnswersWithoutAPortOrDevice) {
    // With no port a device call would end in DI-113, so a resolved answer proves that the canned
    // data is looked up before the port check.
    SetPort(nullptr);
    // The member "data" is what gets answered. An object comes back as its JSON text,
    // {"canned":1}, while a string comes back bare, as alarms without quotes.
    WriteFile("GetProgramData.json", R"({"data":{"canned":1}})");
    WriteFile("GetActiveAlarms.json", R"({"data":"alarms"})");
    WriteFile("GetDeviceList.json", R"({"data":"list"})");
    auto programming = Module("ProgrammingModule", ToDevice());
    auto alarms = Module("AlarmsModule", ToDevice());
    Modules::DeviceModule devices(services);
    Testing::Outcome program, active, list;
    Run(program, [&](auto p) { programming.Call("getProgramData", std::move(p)); });
    Run(active, [&](auto p) { alarms.Call("getActiveAlarms", std::move(p)); });
    Run(list, [&](auto p) { devices.GetDeviceList(std::move(p)); });
    EXPECT_EQ(program.resolved, R"({"canned":1})");
    EXPECT_EQ(active.resolved, "alarms");
    EXPECT_EQ(list.resolved, "list");
    EXPECT_EQ(channelsMade, 0);
}

TEST_F(DeviceFacingModules, EveryDeviceCallAnswersTheCannedDataOfItsOwnName) {
    SetPort(nullptr);
    // Each file contains its own name, and all of them exist before the first call. A call that
    // read its neighbour's file would therefore resolve with the wrong name instead of passing
    // unnoticed.
    for (const auto& c : DeviceCalls)
        WriteFile(std::string(c.fakeData) + ".json", R"({"data":")" + std::string(c.fakeData) + R"("})");
    DeviceModules modules(*this, ToDevice());
    for (const auto& c : DeviceCalls) {
        SCOPED_TRACE(c.name);
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { c.call(modules, std::move(p)); });
        EXPECT_EQ(outcome.resolved, c.fakeData);
    }
    EXPECT_EQ(channelsMade, 0);
}

// The clear request reaches the meter as given: what it lists decides the answer.
TEST_F(DeviceFacingModules, TheClearRequestReachesTheMeterUnchanged) {
    // Builds one entry of the request's "Data" list. The flag sits two levels deep, in a "Value"
    // object inside "Value".
    const auto item = [](const char* name) {
        return std::string(R"({"Name":")") + name + R"(","Enabled":true,"Value":{"Value":true}})";
    };
    // The reason is compared only where a row gives one; rows that leave it out get null from the
    // default initializer.
    struct Case {
        const char* name;
        std::string request;
        const char* code;  // none: cleared
        const char* reason = nullptr;
    };
    // The answer depends on the list matching the meter's two active alarms: both are cleared, one
    // alone gives DI-119. A missing list and unreadable text share DI-118, so only the reason
    // tells them apart.
    const Case cases[] = {
        {"both active alarms", R"({"Data":[)" + item("Reverse Flow") + "," + item("Suspected Leak") + "]}", nullptr},
        {"one of the two", R"({"Data":[)" + item("Reverse Flow") + "]}", "DI-119"},
        {"no list", "{}", "DI-118", "Unexpected error"},
        {"not JSON", "not json", "DI-118", "Invalid JSON Syntax"},
    };
    SetPort("/dev/ttyUSB0");
    auto settings = std::make_shared<Varnok::Services::InlineSettingsProvider>();
    settings->Add(std::string(Commands::ActionConfirmationCode::SettingName), "12345678");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts afresh, since a clear that succeeded or a wakeup already done would
        // change the next row's exchange. The meter leaves the old line before that line is
        // replaced, and is attached to the new one only after being set up again. The wakeup reset
        // is a static call, so its state would otherwise outlast both meter and line.
        meter.Detach();
        Commands::MruWakeup::Reset();
        line = std::make_shared<Varnok::Communication::CrossOverRawCommunications>();
        Varnok::Testing::PlayKavloG2Meter(meter);
        meter.AttachTo(line->CrossCommunications());
        auto alarms = Module("AlarmsModule", ToDevice(), settings);
        Testing::Outcome outcome;
        Run(outcome, [&](auto p) { alarms.Call("clearAlarms", std::move(p), c.request); });
        if (!c.code) {
            // The streamed message is evaluated only when the assertion fails, so a resolved
            // outcome never touches the empty rejection.
            ASSERT_TRUE(outcome.resolved) << outcome.rejected->Message.value_or("");
            EXPECT_EQ(Json::parse(*outcome.resolved)["status"], "success");
            continue;
        }
        ASSERT_TRUE(outcome.rejected);
        EXPECT_EQ(outcome.rejected->Code, c.code);
        // Parsed even for rows without a reason: every refusal has to carry a readable response.
        const auto response = Json::parse(outcome.rejected->UserInfo->at("response").get<std::string>());
        if (c.reason) {
            EXPECT_EQ(response["error"]["reason"], c.reason);
        }
    }
}

// One fake file named after the pulses getter stands in for all three pulse getters.
TEST_F(DeviceFacingModules, ThePulseGettersShareOneCannedAnswer) {
    WriteFile("GetMeterPulsesProperties.json", R"({"data":"pulses"})");
    auto module = Module("ProgrammingModule", ToDevice());
    // The getters are called through member pointers instead of by name, which needs the concrete
    // module type.
    auto& programming = module.As<Modules::ProgrammingModule>();
    using Getter = void (Modules::ProgrammingModule::*)(const std::optional<std::string>&, Host::PromisePtr);
    for (Getter getter : {&Modules::ProgrammingModule::GetMeterPulsesProperties,
                          &Modules::ProgrammingModule::GetMeterPulseWidthProperties,
                          &Modules::ProgrammingModule::GetMeterPulseWidthMax}) {
        Testing::Outcome outcome;
        // No arguments are passed, so the canned answer must be given without reading them.
        Run(outcome, [&](auto p) { (programming.*getter)(std::nullopt, std::move(p)); });
        EXPECT_EQ(outcome.resolved, "pulses");
    }
    Testing::Outcome billing;
    // The pulses file does not cover this getter: its answer is worked out from the arguments.
    // Size 4 with unit 4 has 1,000,000 as its largest selection, which is enough to recognise a
    // real answer.
    Run(billing,
        [&](auto p) { programming.GetBillingUnitsValues(R"({"MeterSize":4,"UnitOfMeasure":4})", std::move(p)); });
    ASSERT_TRUE(billing.resolved);
    EXPECT_NE(billing.resolved->find("1,000,000"), std::string::npos);
}

TEST_F(DeviceFacingModules, TheDeviceListNeedsNoPort) {
    SetPort(nullptr);
    Modules::DeviceModule devices(services);
    Testing::Outcome outcome;
    Run(outcome, [&](auto p) { devices.GetDeviceList(std::move(p)); });
    // The expected text comes from the command itself, so this checks that the module passes the
    // list on unchanged, not what the list contains.
    EXPECT_EQ(outcome.resolved, Commands::GetDeviceListCommand().Execute().Json());
}

TEST_F(DeviceFacingModules, TheMetersProgramDataAndAlarmsResolveWithTheirOwnTexts) {
    SetPort("/dev/ttyUSB0");
    Varnok::Testing::PlayKavloG2Meter(meter);
    // The meter sits on the crossed end of the pair and must be there before the first call, or
    // nobody would answer it.
    meter.AttachTo(line->CrossCommunications());
    auto programming = Module("ProgrammingModule", ToDevice());
    auto alarms = Module("AlarmsModule", ToDevice());
    Testing::Outcome program, active;
    Run(program, [&](auto p) { programming.Call("getProgramData", std::move(p)); });
    Run(active, [&](auto p) { alarms.Call("getActiveAlarms", std::move(p)); });
    ASSERT_TRUE(program.resolved) << program.rejected->Message.value_or("");
    ASSERT_TRUE(active.resolved) << active.rejected->Message.value_or("");
    // Both reading answers keep capitalised member names, unlike the clearing and zeroing answers
    // with their "status".
    for (const auto* text : {&*program.resolved, &*active.resolved}) {
        const auto json = Json::parse(*text);
        EXPECT_EQ(json["Status"], "Success");
        EXPECT_EQ(json["Device"], "Kavlo G2");
        EXPECT_TRUE(json["Data"].is_array() && !json["Data"].empty());
        // Written as GetProgramDataResponse writes itself: not indented.
        EXPECT_EQ(text->find('\n'), std::string::npos);
    }
    // Two calls, two channels: the second call does not reuse the channel of the first.
    EXPECT_EQ(channelsMade, 2);
}

TEST_F(DeviceFacingModules, ZeroingTheMetersTotalizerResolvesWithTheCamelCasedEnvelope) {
    SetPort("/dev/ttyUSB0");
    Varnok::Testing::PlayKavloG2Meter(meter);
    meter.AttachTo(line->CrossCommunications());
    auto settings = std::make_shared<Varnok::Services::InlineSettingsProvider>();
    // Without this setting the same call is refused with DI-103, as the last test here shows.
    settings->Add(std::string(Commands::ActionConfirmationCode::SettingName), "12345678");
    auto misc = Module("MiscMeterModule", ToDevice(), settings);
    Testing::Outcome outcome;
    Run(outcome, [&](auto p) { misc.Call("zeroTotalizer", std::move(p)); });
    ASSERT_TRUE(outcome.resolved) << outcome.rejected->Message.value_or("");
    // Comparing the whole text fixes the indentation, the order of the members and the explicit
    // null for "error", none of which a parsed comparison would notice.
    EXPECT_EQ(*outcome.resolved, R"({
  "status": "success",
  "device": "Kavlo G2",
  "productCode": 1792,
  "serialNumber": 23051877,
  "error": null
})");
}

// The texts reach the commands unchanged: what is no JSON is the command's
// refusal, which rejects with the command's answer text.
TEST_F(DeviceFacingModules, ACommandsRefusalRejectsWithItsResponse) {
    SetPort("/dev/ttyUSB0");
    Varnok::Testing::PlayKavloG2Meter(meter);
    meter.AttachTo(line->CrossCommunications());
    DeviceModules modules(*this, ToDevice());
    auto& programming = modules.programming;
    auto& alarms = modules.alarms;
    // The member names to look up are data, because the refusals spell them differently: "Error"
    // and "Code" for the save, "error" and "code" for the other two.
    struct Case {
        const char* name;
        std::function<void(Host::PromisePtr)> call;
        // The save answer keeps the declared names; the clear answer is the camel-cased envelope.
        const char* error;
        const char* code;
        const char* expected = "DI-118";
    };
    const Case cases[] = {
        {"setProgramData", [&](auto p) { programming.Call("setProgramData", std::move(p), "not json"); }, "Error",
         "Code"},
        {"clearAlarms", [&](auto p) { alarms.Call("clearAlarms", std::move(p), "not json"); }, "error", "code"},
        // The site's confirmation code is not set: refused before anything is written.
        {"zeroTotalizer", [&](auto p) { modules.misc.Call("zeroTotalizer", std::move(p)); }, "error", "code", "DI-103"},
    };
    for (const auto& [name, call, error, code, expected] : cases) {
        SCOPED_TRACE(name);
        Testing::Outcome outcome;
        Run(outcome, call);
        ASSERT_TRUE(outcome.rejected);
        EXPECT_EQ(outcome.rejected->Code, expected);
        const auto response = outcome.rejected->UserInfo->at("response").get<std::string>();
        // The same code must appear twice, on the rejection and inside the response text, so a
        // front end may read either.
        EXPECT_EQ(Json::parse(response)[error][code], expected);
    }
}

}  // namespace
