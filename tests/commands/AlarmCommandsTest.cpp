// The alarm list and clear against the simulated Kavlo G2 meter, Teskar
// endpoint and LCD register on the in-memory pair.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/CommandFixture.hpp"
#include "commands/alarms/AlarmBodies.hpp"
#include "commands/alarms/IrClearAlarmsCommand.hpp"
#include "commands/alarms/IrGetActiveAlarmsCommand.hpp"
#include "commands/base/ActionConfirmationCode.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/DataLogKeyHandlers.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "support/core/DeepJson.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/golden/Golden.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Testing;
using namespace Varnok::Ostrel::Commands;
using Varnok::Ostrel::ViewModel::ResponseStatus;
using Bytes = std::vector<uint8_t>;
namespace Core = Varnok::Pelagon;

// Key values as the packets' parameters hold them. Frames carry them low byte first, so 0x0F02
// appears in the expected bytes below as 02 0F and 0x0014 as 14 00.
constexpr uint16_t QuorinAction = 0x0F02;
constexpr uint16_t AlarmDriverStatus = 0x1A04;
constexpr uint16_t SecurityLockedKeys = 0x100C;
constexpr uint16_t DeviceStatus = 0x0014;
constexpr uint16_t MeterMode = 0x0200;

// One entry of a clear request, with the tick in a nested Value: Item("Tamper", true) gives
// {"Name":"Tamper","Enabled":true,"Value":{"Value":true}}. The name is pasted in without escaping,
// so it must hold no quote or backslash.
std::string Item(const char* name, bool clear, bool enabled = true) {
    return std::string(R"({"Name":")") + name + R"(","Enabled":)" + (enabled ? "true" : "false") +
           R"(,"Value":{"Value":)" + (clear ? "true" : "false") + "}}";
}

// Keeps the order of the items, which the sent clear follows. An empty list gives {"Data":[]}.
std::string Request(const std::vector<std::string>& items) {
    std::string json = R"({"Data":[)";
    for (std::size_t i = 0; i < items.size(); ++i) json += (i ? "," : "") + items[i];
    return json + "]}";
}

// The raw data has its own read position, so it is moved to the start first. The buffer is then
// cut to the count really read, so a short read shows as a shorter frame and not as trailing
// zeros.
Bytes FrameBytes(const Core::PelagonPacket& packet) {
    auto raw = packet.FramingPacket->RawData();
    raw->SetPosition(0);
    Bytes bytes(static_cast<std::size_t>(raw->Length()));
    bytes.resize(static_cast<std::size_t>(raw->Read(bytes)));
    return bytes;
}

const char* const KavloListGolden = "commands/golden/KavloAlarmList.json";

const char* const TeskarListGolden = "commands/golden/TeskarAlarmList.json";

const char* const RegisterListGolden = "commands/golden/RegisterAlarmList.json";

// Holds one simulated device and the settings of a run. Restart comes first, then changes to the
// device or settings, then Clear or List. Clear attaches the device to the line itself, while List
// expects it to be attached already.
class AlarmCommands : public CommandFixture {
protected:
    AlarmCommands() { Restart(); }
    // The body runs before the members and the base are destroyed, so the device leaves the line
    // while both still exist.
    ~AlarmCommands() override {
        if (pelagon) pelagon->Detach();
    }

    // A fresh line, device and settings: each case as the first of a process.
    void Restart(void (*play)(SimulatedPelagonDevice&, const PelagonKeyTable&) = nullptr) {
        // The old device leaves its line here because the lines below replace both the line and
        // the device.
        if (pelagon) pelagon->Detach();
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        pelagon = std::make_unique<SimulatedPelagonDevice>();
        // The player is compared by address to pick its key table: PlayTeskarEndpoint gets the
        // Teskar keys, any other function the Kavlo meter's. A player for a third kind of device
        // would need its own branch. With no player, the Kavlo meter runs on its default keys.
        if (play)
            play(*pelagon, play == &PlayTeskarEndpoint ? TeskarEndpointKeys() : KavloG2MeterKeys());
        else
            PlayKavloG2Meter(*pelagon);
        settings = std::make_shared<Services::InlineSettingsProvider>();
        // The code is text made of hex digits: "12345678" becomes 0x12345678 and travels as 78 56
        // 34 12.
        settings->Add(std::string(ActionConfirmationCode::SettingName), "12345678");
    }

    // Takes the settings at the time of the call, so a case can change or swap them after Restart
    // and the command still sees it.
    CommandEnvironment AlarmEnvironment() {
        auto environment = Environment();
        environment.Settings = settings;
        return environment;
    }

    // Attaching here means that whatever a case arranged on the device is in place before the
    // command runs. The device stays attached afterwards, so a List can follow on the same line.
    Ostrel::ViewModel::IrCommandResponse Clear(const std::string& json) {
        pelagon->AttachTo(DeviceEnd());
        IrClearAlarmsCommand command([this] { return NewChannel(); }, json, AlarmEnvironment());
        return command.Execute();
    }

    Ostrel::ViewModel::GetProgramDataResponse List() {
        IrGetActiveAlarmsCommand command([this] { return NewChannel(); }, AlarmEnvironment());
        return command.Execute();
    }

    // The requests that named the key, in the order sent.
    std::vector<std::shared_ptr<Core::PelagonPacket>> RequestsWith(uint16_t key) const {
        std::vector<std::shared_ptr<Core::PelagonPacket>> found;
        for (const auto& request : pelagon->Requests())
            for (const auto& parameter : request->Parameters)
                if (parameter->KeyValue == key) {
                    found.push_back(request);
                    // A request that names the key twice is still one request; the tests that
                    // expect exactly one clear count on that.
                    break;
                }
        return found;
    }

    // Several alarms are several records under one key, so the table gets a row for each and is
    // loaded in a single call.
    void Alarms(const std::vector<Bytes>& records) {
        SimulatedPelagonDevice::KeyTable table;
        for (const auto& record : records) table.emplace_back(AlarmDriverStatus, record);
        pelagon->Load(table);
    }

    std::shared_ptr<Services::InlineSettingsProvider> settings = std::make_shared<Services::InlineSettingsProvider>();
    std::unique_ptr<SimulatedPelagonDevice> pelagon;
};

// Reverse Flow (index 4) waits to clear and Suspected Leak (5) is active: the two the meter lists.
TEST_F(AlarmCommands, AKavloMeterListsItsActiveAlarmsTicked) {
    pelagon->AttachTo(DeviceEnd());
    const auto response = List();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    ExpectGolden(KavloListGolden, response.Json());
}

TEST_F(AlarmCommands, ClearingReverseFlowSendsTheCodeAndItsMaskAndRedactsTheCode) {
    // The command is built by hand instead of through Clear, because its channel has to write to a
    // log that the test can read back.
    auto log = std::make_shared<RecordingLog>();
    pelagon->AttachTo(DeviceEnd());
    IrClearAlarmsCommand command(
        [this, log] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, log, clock);
        },
        Request({Item("Reverse Flow", true), Item("Suspected Leak", false)}), AlarmEnvironment());
    const auto response = command.Execute();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    const auto clears = RequestsWith(QuorinAction);
    ASSERT_EQ(clears.size(), 1u);
    // After the four header bytes come the key 02 0F, the length 0A 00 and ten bytes of value: 09
    // 08, the code 78 56 34 12 and the mask 10 00 00 00, which is 1 << 4 for Reverse Flow. The
    // third byte, 0x12 = 18, counts what follows the header: 2 + 2 + 10 and 4 trailing bytes.
    EXPECT_EQ(FrameBytes(*clears[0]), (Bytes{0xA5, 0x0F, 0x12, 0xA0, 0x02, 0x0F, 0x0A, 0x00, 0x09, 0x08, 0x78,
                                             0x56, 0x34, 0x12, 0x10, 0x00, 0x00, 0x00, 0x53, 0xE6, 0x0D, 0x90}));
    // Without this flag the redaction check would also pass on a log that never recorded the
    // clear. The prefix searched for ends with the key, ahead of the code.
    bool sawClear = false;
    for (const auto& entry : log->Entries()) {
        EXPECT_EQ(entry.Text.find("78 56 34 12"), std::string::npos) << entry.Text;
        if (entry.Text.rfind("Writing A5 0F 12 A0 02 0F", 0) == 0) sawClear = true;
    }
    EXPECT_TRUE(sawClear);
}

// The device acts on the clear: the next list shows the alarms it kept, and
// none left is the listing's own error.
TEST_F(AlarmCommands, ClearedAlarmsAreGoneFromTheNextList) {
    struct Case {
        const char* family;
        // Null plays the Kavlo meter, as in Restart.
        void (*play)(SimulatedPelagonDevice&, const PelagonKeyTable&);
        std::vector<std::string> items;
        std::vector<std::string> kept;  // none: nothing left to list
    };
    const std::vector<Case> cases{
        {"Kavlo, one of two", nullptr, {Item("Reverse Flow", true), Item("Suspected Leak", false)}, {"Suspected Leak"}},
        {"Kavlo, both", nullptr, {Item("Reverse Flow", true), Item("Suspected Leak", true)}, {}},
        {"Teskar, one of three",
         &PlayTeskarEndpoint,
         {Item("Tamper", true), Item("Kavlo Plus Meter Tamper", false), Item("3-Wire Transaction Error", false)},
         {"Kavlo Plus Meter Tamper", "3-Wire Transaction Error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        Restart(c.play);
        // The word 0x0181, low byte first, sets bits 0, 7 and 8: the three statuses this case
        // lists. A request that named fewer would fail as a mismatch before any clear.
        if (c.play != nullptr) pelagon->SetValue(DeviceStatus, {0x81, 0x01});
        const auto cleared = Clear(Request(c.items));
        ASSERT_EQ(cleared.Status, ResponseStatus::Success) << cleared.Json();
        // No Restart in between, so this reads the device as the clear left it.
        const auto listed = List();
        if (c.kept.empty()) {
            ASSERT_TRUE(listed.Error.has_value()) << listed.Json();
            EXPECT_EQ(listed.Error->Code, "DI-110");
            continue;
        }
        ASSERT_EQ(listed.Status, ResponseStatus::Success) << listed.Json();
        std::vector<std::string> names;
        const auto json = nlohmann::json::parse(listed.Json());
        for (const auto& item : json["Data"]) names.push_back(item["Name"]);
        // Compares the order of the names as well as the names.
        EXPECT_EQ(names, c.kept) << listed.Json();
    }
}

TEST_F(AlarmCommands, KavloRequestsThatFailBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        // Runs after Restart and before Clear attaches the device, so it changes a fresh device
        // and fresh settings.
        std::function<void()> arrange;
        std::string json;
        const char* code;
        // Null here or in the reason leaves that text unchecked.
        const char* message;
        const char* reason;
    };
    // The codes also pin the order of the checks. The flag that is no boolean comes in a list of
    // one while two alarms are active, yet gives DI-118 and not the mismatch DI-119, so parsing
    // comes before comparing. The locked and confirmation code cases list both active alarms, so a
    // mismatch cannot be what stops them.
    const std::vector<Case> cases{
        {"fewer listed than active", [] {}, Request({Item("Reverse Flow", true)}), "DI-119",
         "Clear Alarms - Alarm Data Mismatch\nCheck that the IR Programming Cable was not moved to another device.",
         nullptr},
        {"one listed that is not active", [] {}, Request({Item("Reverse Flow", true), Item("No Usage", true)}),
         "DI-119", nullptr, nullptr},
        {"no active alarm",
         [this] {
             // Each record misses a different condition: index 4 has its flag set but state 0,
             // index 5 has state 2 but its flag clear. Neither counts as active, and that is
             // reported as DI-110 before the listed alarm could become a mismatch.
             Alarms({AlarmDriverRecord(4, true, 0), AlarmDriverRecord(5, false, 2)});
         },
         Request({Item("Reverse Flow", true)}), "DI-110", "This device does not have any active alarms to clear.",
         nullptr},
        {"malformed JSON", [] {}, R"({"Data":[{"Name":"Reverse Flow",)", "DI-118",
         "Programming failed.  Please contact technical support.", "Invalid JSON Syntax"},
        {"no Data member", [] {}, R"({"Items":[]})", "DI-118", nullptr, "Unexpected error"},
        {"nested too deep", [] {},
         R"({"Data":[{"Name":"Reverse Flow","Value":)" + Varnok::Testing::DeepJsonValue() + R"(}],"After":1})",
         "DI-118", nullptr, "Invalid JSON Syntax"},
        {"unknown alarm name", [] {}, Request({Item("Reverse Flow", true), Item("Sprinkler", true)}), "DI-118", nullptr,
         "Error processing JSON"},
        {"a flag that is no boolean", [] {}, R"({"Data":[{"Name":"Reverse Flow","Enabled":true,"Value":{"Value":1}}]})",
         "DI-118", nullptr, "Error processing JSON"},
        {"clearing locked",
         [this] {
             // These two bytes are the clear's own key, 0x0F02, low byte first, so the device
             // reports that key as locked.
             pelagon->SetValue(SecurityLockedKeys, {0x02, 0x0F});
         },
         Request({Item("Reverse Flow", true), Item("Suspected Leak", true)}), "DI-135",
         "This device does not support that action.", nullptr},
        {"no confirmation code", [this] { settings = std::make_shared<Services::InlineSettingsProvider>(); },
         Request({Item("Reverse Flow", true), Item("Suspected Leak", true)}), "DI-103",
         "Unknown Error Encountered: The setting \"VNK.IrCommand.ActionConfirmationCode\" is not configured.", nullptr},
        {"a malformed confirmation code",
         [this] { settings->Add(std::string(ActionConfirmationCode::SettingName), "1234567G"); },
         Request({Item("Reverse Flow", true), Item("Suspected Leak", true)}), "DI-103", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        c.arrange();
        const auto response = Clear(c.json);
        EXPECT_EQ(response.Status, ResponseStatus::Error);
        // An ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, c.code);
        if (c.message) {
            EXPECT_EQ(response.Error->Message, c.message);
        }
        if (c.reason) {
            EXPECT_EQ(response.Error->Reason, c.reason);
        }
        // The error alone would not show when the run stopped; no request with the action key
        // shows that it stopped before the clear went out.
        EXPECT_TRUE(RequestsWith(QuorinAction).empty());
    }
}

TEST_F(AlarmCommands, KavloClearsOnlyWhatTheDeviceAccepts) {
    struct Case {
        const char* name;
        std::string json;
        // The status the device answers the clear with: 0 counts as success, 0xFF00 as an
        // unsupported action, and 0x0123 stands for a status that is passed on in the message.
        std::optional<uint16_t> responseCode;
        const char* code;
        Bytes value;  // of the sent key
    };
    const Bytes reverseFlow{0x09, 0x08, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00, 0x00, 0x00};
    // Two ticked alarms give two full ten-byte entries in one value, each with the code and its
    // own mask, 0x10 for index 4 and 0x20 for index 5. The masks are not joined into a single
    // 0x30.
    const Bytes both{0x09, 0x08, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00, 0x00, 0x00,
                     0x09, 0x08, 0x78, 0x56, 0x34, 0x12, 0x20, 0x00, 0x00, 0x00};
    const std::vector<Case> cases{
        {"all unticked: an empty action",
         Request({Item("Reverse Flow", false), Item("Suspected Leak", false)}),
         0,
         nullptr,
         {}},
        {"both ticked, in request order", Request({Item("Reverse Flow", true), Item("Suspected Leak", true)}), 0,
         nullptr, both},
        {"not supported", Request({Item("Reverse Flow", true), Item("Suspected Leak", false)}), 0xFF00, "DI-135",
         reverseFlow},
        {"another firmware status", Request({Item("Reverse Flow", true), Item("Suspected Leak", false)}), 0x0123,
         "DI-104", reverseFlow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        if (c.responseCode) AnswerWrites(*pelagon, QuorinAction, *c.responseCode);
        const auto response = Clear(c.json);
        if (c.code) {
            ASSERT_TRUE(response.Error.has_value());
            EXPECT_EQ(response.Error->Code, c.code);
            // The status is printed with four hex digits, so the leading zero of 0x0123 stays.
            if (std::string(c.code) == "DI-104") {
                EXPECT_EQ(response.Error->Message,
                          "Unknown Error Encountered. The firmware returned the following status: 0x0123");
            }
        } else {
            EXPECT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        }
        const auto clears = RequestsWith(QuorinAction);
        // This holds for the refused clears too, so a refusal is not followed by a second attempt.
        // With all alarms unticked a request is still sent, with nothing in its value.
        ASSERT_EQ(clears.size(), 1u);
        for (const auto& parameter : clears[0]->Parameters) {
            if (parameter->KeyValue != QuorinAction) continue;
            // Stays empty when the parameter has no data, which is what the unticked case expects.
            Bytes value;
            if (parameter->HasData()) {
                parameter->Data->SeekToBeginning();
                value = parameter->Data->Read(parameter->Length);
            }
            EXPECT_EQ(value, c.value);
        }
    }
}

// An index past 31 wraps: the mask is taken modulo 32.
TEST_F(AlarmCommands, AnAlarmIndexOf33MasksBitOne) {
    Alarms({AlarmDriverRecord(33, true, 2)});
    pelagon->AttachTo(DeviceEnd());
    // Calls the clear on a session directly, so the alarm is given by its index and no name has to
    // be looked up.
    Core::SerialPacketSession session(NewChannel(), nullptr, clock);
    Ostrel::Domain::Model::Pelagon::Data::AlarmDriverStatusModel request;
    Ostrel::Domain::Model::Pelagon::Data::AlarmDriverStatusModel::Alarm alarm;
    alarm.AlarmIndex = 33;
    alarm.Configuration = 1;
    alarm.State = 3;
    request.AddAlarm(alarm);
    Alarms::KavloClearAlarms(session, request, 0x12345678);
    const auto clears = RequestsWith(QuorinAction);
    ASSERT_EQ(clears.size(), 1u);
    const auto bytes = FrameBytes(*clears[0]);
    // Skips 4 header, 2 key and 2 length bytes and takes the ten-byte value. 33 modulo 32 is 1, so
    // the mask is 1 << 1 = 0x02.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 18),
              (Bytes{0x09, 0x08, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 0x00, 0x00}));
}

TEST_F(AlarmCommands, ATeskarEndpointListsItsStatusesTicked) {
    Restart(&PlayTeskarEndpoint);
    // The word 0x0011 sets bits 0 and 4, which are Tamper and Low Battery.
    pelagon->SetValue(DeviceStatus, {0x11, 0x00});
    pelagon->AttachTo(DeviceEnd());
    const auto response = List();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    ExpectGolden(TeskarListGolden, response.Json());
}

// Status 0x0181: Tamper ticked, Kavlo Plus Meter Tamper and 3-Wire Transaction Error kept.
TEST_F(AlarmCommands, ATeskarClearWritesTheKeepWord) {
    Restart(&PlayTeskarEndpoint);
    pelagon->SetValue(DeviceStatus, {0x81, 0x01});
    const auto response = Clear(Request(
        {Item("Tamper", true), Item("Kavlo Plus Meter Tamper", false), Item("3-Wire Transaction Error", false)}));
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    std::vector<Bytes> writes;
    for (const auto& request : RequestsWith(DeviceStatus)) {
        for (const auto& parameter : request->Parameters) {
            // The command also reads this key, and a read names it without data, so the data is
            // what marks a write.
            if (parameter->KeyValue == DeviceStatus && parameter->HasData()) writes.push_back(FrameBytes(*request));
        }
    }
    ASSERT_EQ(writes.size(), 1u);
    // The word sent holds what stays set, not what is cleared: 0x0181 without Tamper's bit 0 is
    // 0x0180, written as 80 01. The third byte, 0x0A = 10, again counts key, length, value and
    // trailing bytes: 2 + 2 + 2 + 4.
    EXPECT_EQ(writes[0], (Bytes{0xA5, 0x0F, 0x0A, 0xA0, 0x14, 0x00, 0x02, 0x00, 0x80, 0x01, 0x4F, 0x89, 0xE3, 0xDB}));
}

TEST_F(AlarmCommands, TeskarRequestsThatFailBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        Bytes status;
        Bytes mode;
        std::string json;
        const char* code;
        const char* reason;
    };
    // Matches a device whose status is 0x0010, so the two mode cases below can fail only because
    // of their mode.
    const auto lowBattery = Request({Item("Low Battery", true)});
    // Modes 0x00 and 0x02 are refused with DI-135, while 0x01 lets the run go on to the status
    // checks. An entry counts as listed even when unticked: with only Low Battery set, adding an
    // unticked Tamper still gives DI-119.
    const std::vector<Case> cases{
        {"three-wire encoder mode", {0x10, 0x00}, {0x00}, lowBattery, "DI-135", nullptr},
        {"reed switch mode", {0x10, 0x00}, {0x02}, lowBattery, "DI-135", nullptr},
        {"no status set", {0x00, 0x00}, {0x01}, lowBattery, "DI-110", nullptr},
        {"fewer listed than set", {0x11, 0x00}, {0x01}, lowBattery, "DI-119", nullptr},
        {"another status listed", {0x10, 0x00}, {0x01}, Request({Item("Tamper", true)}), "DI-119", nullptr},
        {"more listed than set",
         {0x10, 0x00},
         {0x01},
         Request({Item("Low Battery", true), Item("Tamper", false)}),
         "DI-119",
         nullptr},
        {"an unknown status name",
         {0x10, 0x00},
         {0x01},
         Request({Item("Sprinkler", true)}),
         "DI-118",
         "Error processing JSON"},
        {"malformed JSON", {0x10, 0x00}, {0x01}, "{\"Data\":", "DI-118", "Invalid JSON Syntax"},
        {"no Data member", {0x10, 0x00}, {0x01}, "{}", "DI-118", "Unexpected error"},
        {"nested too deep",
         {0x10, 0x00},
         {0x01},
         R"({"Data":)" + Varnok::Testing::DeepJsonValue() + R"(,"After":1})",
         "DI-118",
         "Invalid JSON Syntax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(&PlayTeskarEndpoint);
        pelagon->SetValue(DeviceStatus, c.status);
        pelagon->SetValue(MeterMode, c.mode);
        const auto response = Clear(c.json);
        EXPECT_EQ(response.Status, ResponseStatus::Error);
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, c.code);
        if (c.reason) {
            EXPECT_EQ(response.Error->Reason, c.reason);
        }
        for (const auto& request : RequestsWith(DeviceStatus)) {
            for (const auto& parameter : request->Parameters) {
                // Reading the status is allowed, since the command compares the request with it;
                // only a request that carries a value would be a write.
                EXPECT_FALSE(parameter->KeyValue == DeviceStatus && parameter->HasData());
            }
        }
    }
}

TEST_F(AlarmCommands, ListingWithoutActiveAlarmsIsTheClearsError) {
    // State 1 does not count as active even with the flag set, so there is nothing to list.
    Alarms({AlarmDriverRecord(4, true, 1)});
    pelagon->AttachTo(DeviceEnd());
    const auto response = List();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-110");
    // The action names the clear although a list was run, so it does not tell which of the two
    // commands failed.
    EXPECT_EQ(response.Error->Action, "Clear Alarms");
}

TEST_F(AlarmCommands, OtherNewerPlatformProductsAreNotServed) {
    pelagon->SetProductCode(0x0500);
    // The request lists one of the meter's two active alarms, which would be DI-119 on a served
    // product. DI-135 shows that the product code is checked first.
    const auto response = Clear(Request({Item("Reverse Flow", true)}));
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
}

// The same commands against the LCD register, which stays attached for the whole test. Each test
// stores a record before it runs a command. The environment is the plain one, without the
// confirmation code that the Kavlo clear needs.
class RegisterAlarms : public CommandFixture {
protected:
    RegisterAlarms() { lcd.AttachTo(DeviceEnd()); }
    ~RegisterAlarms() override { lcd.Detach(); }

    // The starting record, used for the register and for the expectation alike. The values all
    // differ, so one that landed in the wrong field would show. 0x1F sets the five lowest alarm
    // flags.
    Communication::LCDRegister::Model::AlarmConfiguration Configuration() {
        Communication::LCDRegister::Model::AlarmConfiguration record;
        record.ReverseFlowThreshold = 300;
        record.LeakThreshold = 40;
        record.NoUsageTime = 7;
        record.HighTemperatureSetPoint = 50;
        record.Alarms = 0x1F;
        return record;
    }

    Ostrel::ViewModel::IrCommandResponse Clear(const std::string& json) {
        IrClearAlarmsCommand command([this] { return NewChannel(); }, json, Environment());
        return command.Execute();
    }

    SimulatedLcdRegister lcd;
};

TEST_F(RegisterAlarms, TheListIsTheAlarmConfiguration) {
    lcd.Register().Store(Configuration());
    IrGetActiveAlarmsCommand command([this] { return NewChannel(); }, Environment());
    const auto response = command.Execute();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    ExpectGolden(RegisterListGolden, response.Json());
}

TEST_F(RegisterAlarms, TheClearWritesTheNewFlagsAndKeepsTheRest) {
    lcd.Register().Store(Configuration());
    const auto response = Clear(R"({"Drissellcd":{"AlarmConfiguration":{"clearAlarms":4}}})");
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    auto expected = Configuration();
    // The number replaces the flags as a whole, 0x1F becoming 0x04. It is not a mask of flags to
    // remove, which would leave 0x1B.
    expected.Alarms = 4;
    // A second register encodes the expected record the same way, so the comparison covers the
    // whole block, including the thresholds the request did not name.
    SimulatedRegister reference;
    reference.Store(expected);
    EXPECT_EQ(lcd.Register().Block(SimulatedRegister::AlarmConfigurationBlock),
              reference.Block(SimulatedRegister::AlarmConfigurationBlock));
}

TEST_F(RegisterAlarms, ABadRequestOrARefusedWriteIsNoSuccess) {
    struct Case {
        std::string json;
        uint8_t outcome;
        const char* code;
    };
    // 256 is one more than a byte can hold and "4" is text; neither is converted, and both end as
    // DI-103. The last two requests are the valid one from the test above, so their codes come
    // from the outcomes 10 and 98.
    const Case cases[] = {
        {R"({"Drissellcd":{"AlarmConfiguration":{}}})", 6, "DI-103"},
        {R"({"Drissellcd":)" + Varnok::Testing::DeepJsonValue() + R"(,"After":1})", 6, "DI-103"},
        {R"({"Drissellcd":{"AlarmConfiguration":{"clearAlarms":256}}})", 6, "DI-103"},
        {R"({"Drissellcd":{"AlarmConfiguration":{"clearAlarms":"4"}}})", 6, "DI-103"},
        {R"({"Drissellcd":{"AlarmConfiguration":{"clearAlarms":4}}})", 10, "DI-153"},
        {R"({"Drissellcd":{"AlarmConfiguration":{"clearAlarms":4}}})", 98, "DI-155"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // One register serves all the cases, so the record and the outcome are set again for each.
        lcd.Register().Store(Configuration());
        lcd.Register().SetProgramOutcome(c.outcome);
        const auto response = Clear(c.json);
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, c.code);
        // The stored block must be unchanged after a refused write as well as after a bad request.
        SimulatedRegister reference;
        reference.Store(Configuration());
        EXPECT_EQ(lcd.Register().Block(SimulatedRegister::AlarmConfigurationBlock),
                  reference.Block(SimulatedRegister::AlarmConfigurationBlock));
    }
}

}  // namespace
