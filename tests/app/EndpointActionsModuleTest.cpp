// The endpoint actions against the simulated Teskar cellular endpoint: the
// answers' outcome and messages, the checks before any port, the status
// events and their hold, and the cancel of a running command at shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/modules/EndpointActionsModule.hpp"
#include "app/modules/RunningCommands.hpp"
#include "core/IDisposable.hpp"
#include "core/services/ThreadPool.hpp"
#include "domain/services/ILogger.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/platform/EndpointSessionScripts.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;
using Varnok::Testing::SimulatedPelagonDevice;

namespace {

// Swallows whatever is written and keeps only its name. The name is the part that matters here,
// because the closing message of an answer quotes what LogFileName returns.
class NamedLogger final : public Domain::Services::ILogger, public Varnok::IDisposable {
public:
    explicit NamedLogger(std::string name) : name_(std::move(name)) {}
    std::string LogFileName() const override { return name_; }
    ILogger& Write(std::string_view) override { return *this; }
    ILogger& WriteLine(std::string_view) override { return *this; }
    void Dispose() override {}

private:
    std::string name_;
};

// Each test gets its own clock, device, host line and event list, while the settings are reached
// through HostServices and changed in place. A test sets what it needs with Set, attaches the
// device with Play, then calls Run, which builds a module, starts one action and returns once the
// pool is idle.
class EndpointActionsTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
        Set(&Models::SettingsModel::comport, "/dev/ir-head");
        Set(&Models::SettingsModel::downloadFolderToken, folder.string());
        Set(&Models::SettingsModel::downloadFolderName, "Downloads");
    }
    void TearDown() override {
        // Runs for every test, also for one that never called Play, so Detach has to accept a
        // device that is not attached.
        device.Detach();
        LocalFolderTest::TearDown();
    }
    // The pointer to member lets one helper write any of the optional string settings, and
    // std::nullopt clears one. The assignment is made under the settings' own lock, since the
    // actions run on pool threads while the values are shared.
    void Set(std::optional<std::string> Models::SettingsModel::*member, std::optional<std::string> value) {
        auto values = HostServices::Settings::Values();
        std::lock_guard lock(HostServices::Settings::Lock());
        (*values).*member = std::move(value);
    }
    // Loads the key table into the device first and then attaches it to the host line as it is at
    // this moment. A test that replaces host must do so before calling Play, or the device stays
    // on the old line.
    void Play(SimulatedPelagonDevice::KeyTable keys = Varnok::Testing::TeskarEndpointKeys()) {
        Varnok::Testing::PlayTeskarEndpoint(device, keys);
        device.AttachTo(host->CrossCommunications());
    }
    // Builds a module whose logs and channels come from the fixture. The lambdas capture the
    // fixture and not the module, so the module can be returned by value, but it must not be used
    // after the test object is gone.
    Modules::EndpointActionsModule Module() {
        Modules::EndpointActionsModule::Options options;
        options.Logs = [this](const std::string& name) {
            // A unique variant, as the download folder makes one when the name is taken.
            return std::make_shared<NamedLogger>(name + ".2");
        };
        // The configuration is ignored: each channel runs over the fixture's host, read when the
        // channel is asked for and not when the module is built. Counting here is what lets a test
        // show that an action was refused before it asked for a channel.
        options.Channels = [this](const Communication::CommConfiguration&) -> Commands::ChannelPtr {
            ++opened;
            return std::make_shared<Communication::ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
        };
        Modules::EndpointActionsModule module(services, std::move(options));
        // Stamps each report with the manual clock, so that gaps between reports can be checked
        // exactly. The list is filled under the mutex because reports can come from pool threads;
        // tests read it without the lock, but only after WaitIdle has returned.
        const auto record = [this](const std::string& json) {
            std::lock_guard lock(mutex);
            events.push_back({clock.NowMilliseconds(), json});
        };
        module.RaiseEndpointActivationStatus = record;
        module.RaiseForceRfStatus = record;
        return module;
    }
    // Starts one action and blocks until the pool has nothing left to do. The module is a local,
    // so it has to outlive the work it posted, and WaitIdle before the return sees to that. The
    // settle count catches an action that answers twice or not at all.
    std::shared_ptr<Testing::Outcome> Run(bool activation) {
        auto module = Module();
        auto outcome = std::make_shared<Testing::Outcome>();
        activation ? module.EndpointActivation(outcome->Promise()) : module.ForceRf(outcome->Promise());
        pool.WaitIdle();
        EXPECT_EQ(outcome->settles, 1);
        return outcome;
    }

    struct Event {
        // Milliseconds on the manual clock, not real time.
        int64_t at;
        std::string json;
    };

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    // Must stay below pool, clock and log: members are constructed in the order of their
    // declaration, and this one is initialised from those three.
    Modules::ModuleServices services{pool, clock, log, {}};
    // Held by shared_ptr because channels take a share of it, and because a test may put a fresh
    // line here between two runs.
    std::shared_ptr<Varnok::Communication::CrossOverRawCommunications> host =
        std::make_shared<Varnok::Communication::CrossOverRawCommunications>();
    SimulatedPelagonDevice device;
    // Atomic, as the channel factory may be called on a pool thread while the test reads the count
    // on its own.
    std::atomic<int> opened{0};
    std::mutex mutex;
    std::vector<Event> events;
};

// Builds the expected answer as text, so the order of the keys and the indentation of two count as
// well. The ordered Json keeps "messages" before "status" as written here, and starting from
// Json::array() makes an empty list print as [] and not as null.
std::string Answer(const char* status, const std::vector<std::pair<const char*, std::string>>& messages) {
    Json list = Json::array();
    for (const auto& [severity, text] : messages) list.push_back({{"severity", severity}, {"message", text}});
    return Json{{"messages", list}, {"status", status}}.dump(2);
}

const std::string Encoder =
    "The 'Checking Encoder' step failed.  This usually means that the meter has a Tamper alarm.";
const std::string ActivationFailed =
    "Endpoint activation failed. Please ensure the IR Programming Cable is aligned and try again. If the issue "
    "persists contact Tech Support.";

// Runs three activations one after the other in one fixture. The status and the messages are
// compared as exact text, after the closing log message has been checked and taken off.
TEST_F(EndpointActionsTest, TheActivationsAnswerSumsItsProcessUp) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> lines;  // none: already active
        std::string answer;
    };
    // Hides the fixture's member of the same name within this test.
    const std::string log = "The activation log file is 'ActivationLog.";
    // The lines are what the scripted endpoint prints. In the second case "Tamper" follows a good
    // meter read and the network still reaches NETWORK_STATE_DONE, so the failure is told as info;
    // in the third, ERROR comes right after NETWORK_STATE_REGISTER and the whole activation counts
    // as failed.
    const Case cases[] = {
        {"already active", std::nullopt, ""},
        {"only the encoder check failed",
         std::vector<std::string>{"Meter Read: x", "Tamper", "NETWORK_STATE_REGISTER", "NETWORK_STATE_CONNECT",
                                  "NETWORK_STATE_SHUT_DOWN", "NETWORK_STATE_DONE"},
         ""},
        {"registering failed",
         std::vector<std::string>{"Meter Read: x", "NETWORK_STATE_TURN_ON", "NETWORK_STATE_REGISTER", "ERROR"}, ""},
    };
    // Matched to cases by index, as statuses is, so a new case needs an entry at the same place in
    // all three. The second entry has the status "failed" although its only message is an info.
    const std::vector<std::vector<std::pair<const char*, std::string>>> expected = {
        {{"info", "The endpoint was already active."}},
        {{"info", Encoder}},
        {{"error", ActivationFailed}},
    };
    const char* statuses[] = {"success", "failed", "failed"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each case starts on a new line: the device leaves the old host before host is replaced,
        // and Play then attaches it to the new one.
        device.Detach();
        host = std::make_shared<Varnok::Communication::CrossOverRawCommunications>();
        if (cases[i].lines) {
            Play();
            Varnok::Testing::ScriptActivation(device, *cases[i].lines);
        } else {
            auto keys = Varnok::Testing::TeskarEndpointKeys();
            // The key is changed in the table before Play, which is where the device is given its
            // keys.
            Varnok::Testing::SetKey(keys, Varnok::Pelagon::PelagonCoreKey::OperatingMode.Value(), {9, 0});
            Play(keys);
        }
        const auto outcome = Run(true);
        ASSERT_TRUE(outcome->resolved) << outcome->rejected->Message.value_or("");
        auto answer = Json::parse(*outcome->resolved);
        // The log's name holds the serial number and today's date.
        const std::string last = answer["messages"].back()["message"];
        // With a start position of 0, rfind can match only at the very beginning, so this reads as
        // "starts with".
        EXPECT_EQ(last.rfind(log, 0), 0u) << last;
        // The ".2" is added by the fixture's log factory. Finding it here shows that the message
        // takes the name from the log that was opened, not the name that was asked for.
        EXPECT_NE(last.find(".log.2' in your 'Downloads' folder."), std::string::npos) << last;
        answer["messages"].erase(answer["messages"].size() - 1);
        EXPECT_EQ(answer.dump(2), Answer(statuses[i], expected[i]));
    }
}

TEST_F(EndpointActionsTest, AFailedNetworkSessionStepIsItsErrorThenTheLogMessage) {
    Play();
    Varnok::Testing::ScriptNetworkSession(device, {"NETWORK_STATE_TURN_ON", "ERROR"});
    const auto outcome = Run(false);
    ASSERT_TRUE(outcome->resolved) << outcome->rejected->Message.value_or("");
    const auto answer = Json::parse(*outcome->resolved);
    EXPECT_EQ(answer["status"], "failed");
    // Fatal, so that the lookups of messages 0 and 1 below cannot run past the end of a shorter
    // list.
    ASSERT_EQ(answer["messages"].size(), 2u);
    EXPECT_EQ(answer["messages"][0]["severity"], "error");
    EXPECT_EQ(answer["messages"][0]["message"],
              "The network session failed. Please ensure the IR Programming Cable is aligned and try again. If the "
              "issue persists contact Tech Support.");
    const std::string last = answer["messages"][1]["message"];
    EXPECT_EQ(last.rfind("The network session log file is 'NetworkSession.", 0), 0u) << last;
}

TEST_F(EndpointActionsTest, StatusEventsLeaveInOrderAtLeastAHoldApart) {
    Play();
    Varnok::Testing::ScriptActivation(device);
    const auto outcome = Run(true);
    ASSERT_TRUE(outcome->resolved);
    // Three events give at least two gaps to compare, so the loop below cannot pass by having
    // nothing to check.
    ASSERT_GE(events.size(), 3u);
    for (std::size_t i = 1; i < events.size(); ++i) {
        // For example, reports at 0, 100 and 250 pass, while 0 and 99 would not.
        EXPECT_GE(events[i].at - events[i - 1].at, 100);
        // Each report moves on: no step goes back to pending.
        const auto before = Json::parse(events[i - 1].json)["Steps"];
        const auto after = Json::parse(events[i].json)["Steps"];
        for (std::size_t s = 0; s < before.size(); ++s)
            if (before[s]["Status"] != "Pending") {
                // Steps are paired by position, so the reports have to list the same steps in the
                // same order. Moving from one settled status to another is allowed; only a return
                // to "Pending" fails.
                EXPECT_NE(after[s]["Status"], "Pending");
            }
    }
    EXPECT_TRUE(Json::parse(events.back().json)["ProcessComplete"]);
}

// Each row spoils one setting and leaves the other usable, so the code of the rejection can be put
// down to that one. An empty folder token counts as no folder and a port of blanks as no port. A
// missing port gives DI-113 for an activation but DI-140 for a network session.
TEST_F(EndpointActionsTest, ChecksBeforeAnyPortIsOpened) {
    struct Case {
        const char* name;
        bool activation;
        std::optional<std::string> folder;
        std::optional<std::string> port;
        const char* code;
        // The default serves the rows that give no sixth value; the network session without a port
        // replaces it to add the port and the reason.
        Json userInfo = Json{{"link", "Settings"}};
    };
    const Case cases[] = {
        {"no download folder", true, std::nullopt, "/dev/ir-head", "DI-115"},
        {"no download folder, network session", false, "", "/dev/ir-head", "DI-115"},
        {"no port", true, "/tmp", std::nullopt, "DI-113"},
        // Which port, and why it is none.
        {"no port, network session", false, "/tmp", "  ", "DI-140",
         Json{{"link", "Settings"}, {"port", "  "}, {"reason", "No port is set."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set(&Models::SettingsModel::downloadFolderToken, c.folder);
        Set(&Models::SettingsModel::comport, c.port);
        const auto outcome = Run(c.activation);
        ASSERT_TRUE(outcome->rejected);
        EXPECT_EQ(outcome->rejected->Code, c.code);
        EXPECT_EQ(outcome->rejected->UserInfo, c.userInfo);
        EXPECT_TRUE(events.empty());
    }
    // A chosen folder that is gone since: refused before the device is woken.
    Set(&Models::SettingsModel::downloadFolderToken, (folder / "gone").string());
    Set(&Models::SettingsModel::comport, "/dev/ir-head");
    const auto outcome = Run(true);
    ASSERT_TRUE(outcome->rejected);
    // Unlike the rows above, this refusal carries no code.
    EXPECT_FALSE(outcome->rejected->Code);
    EXPECT_TRUE(events.empty());
    // The counter is not reset between runs, so this covers all five runs of the test.
    EXPECT_EQ(opened, 0);
}

TEST_F(EndpointActionsTest, ShutdownCancelsARunningActivation) {
    Play();
    // The endpoint says nothing after the mode write; the cancel comes with the first report after it.
    Varnok::Testing::ScriptActivation(device, {"Meter Read: x"});
    // Built here and not through Run, because the handler has to be replaced before the action
    // starts.
    auto module = Module();
    module.RaiseEndpointActivationStatus = [this](const std::string&) {
        // Cancels from inside a status report, on whichever thread raises it. The count is asked
        // first because a report may arrive while no command is registered.
        if (Modules::RunningCommands::Count() > 0) Modules::RunningCommands::CancelAll();
    };
    auto outcome = std::make_shared<Testing::Outcome>();
    module.EndpointActivation(outcome->Promise());
    pool.WaitIdle();
    ASSERT_TRUE(outcome->rejected);
    EXPECT_EQ(outcome->rejected->Code, "DI-139");
    // The cancelled command has also taken itself off the list, so nothing is left for a later
    // shutdown to cancel.
    EXPECT_EQ(Modules::RunningCommands::Count(), 0u);
}

}  // namespace
