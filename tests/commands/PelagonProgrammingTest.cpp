/*
 * Reads a device's programmable items as a JSON screen, saves edited screens back, and checks the
 * result against simulated devices. The usual path is Get, an edit through Item, then Set,
 * followed by a look at the meter's own store or its recorded requests, so a check need not rest
 * on the command's answer. Tests with one device use the fixture's meter; loops that need a fresh
 * one build a local device, replace the host channel, reset the wakeup state and detach at the end
 * of each pass. Bad JSON gives DI-118, a wrong device or a missing acknowledgement DI-119, a
 * refused packet DI-120.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/CommandFixture.hpp"
#include "commands/programming/IrGetProgrammableItemsCommand.hpp"
#include "commands/programming/IrSetProgrammableItemsCommand.hpp"
#include "commands/programming/pelagon/PelagonProgramming.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "sim/core/Pty.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "support/core/DeepJson.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/golden/Golden.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::ResponseStatus;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t TableWrite = 0x0E03;
constexpr uint16_t AlarmConfiguration = 0x1A05;
constexpr uint16_t FlowTotalizer = 0x0030;
constexpr uint16_t ProcessVariables = 0x0F03;
// A sub-key inside a FlowTotalizer value, matching the item id 0030-0C. The screen id 0x0C that
// the tests look for in the screen table is a different thing with the same number.
constexpr uint8_t BillingBars = 0x0C;
// The middle part of item ids such as 0E01-05-09; the last part, 0x09, is the byte held in the
// first cell of a row of this table.
constexpr uint8_t ScreenTable = 5;

class PelagonProgramming : public CommandFixture {
protected:
    // Records the raw bytes that arrive at the device's end, for the test that checks a request as
    // it goes on the line. The handler captures this and locks, so readers of sent take the same
    // mutex.
    PelagonProgramming() {
        DeviceEnd().AddDataReceived([this](Communication::IRawCommunications&, const auto& bytes) {
            std::lock_guard<std::mutex> guard(sentMutex);
            sent.insert(sent.end(), bytes.Value.begin(), bytes.Value.end());
        });
    }

    // Each call is a complete read over a new channel, so a second Get shows what the device holds
    // and not what an earlier answer said.
    Json Get() {
        return Json::parse(
            IrGetProgrammableItemsCommand([this] { return NewChannel(); }, Environment()).Execute().Json());
    }
    // Takes text and not a JSON value, so that a test can also send text that does not parse.
    Ostrel::ViewModel::IrCommandResponse Set(const std::string& json) {
        return IrSetProgrammableItemsCommand([this] { return NewChannel(); }, json, Environment()).Execute();
    }
    // The keys of each request the meter got after the first `from`.
    std::vector<std::vector<uint16_t>> RequestKeys(std::size_t from = 0) const {
        std::vector<std::vector<uint16_t>> keys;
        const auto requests = meter.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            // The inner list is added before the parameters are looked at, so a request without
            // parameters still counts and positions stay in step with the meter's record.
            keys.emplace_back();
            for (const auto& parameter : requests[i]->Parameters) keys.back().push_back(parameter->KeyValue);
        }
        return keys;
    }
    // A read names a key without data and a write carries data, so HasData is what separates the
    // two.
    bool Wrote(uint16_t key, std::size_t from = 0) const {
        const auto requests = meter.Requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            for (const auto& parameter : requests[i]->Parameters)
                if (parameter->KeyValue == key && parameter->HasData()) return true;
        return false;
    }
    // An edit refused as bad JSON, with nothing written to the meter.
    void ExpectRefusedBeforeAnyWrite(const Json& edited) {
        // The meter's record keeps the requests of earlier calls, so the checks below start from
        // this count.
        const auto before = meter.Requests().size();
        const auto set = Set(edited.dump());
        // A failed ASSERT leaves this helper and not the test, so the caller's loop still goes on
        // to its next case.
        ASSERT_TRUE(set.Error.has_value()) << set.Json();
        EXPECT_EQ(set.Error->Code, "DI-118");
        EXPECT_EQ(set.Error->Reason, "Error processing JSON");
        // Reads are allowed after the refusal; a key fails the check if one of the new requests
        // carries data for it.
        for (const auto& keys : RequestKeys(before))
            for (const auto key : keys) EXPECT_FALSE(Wrote(key, before)) << key;
    }
    // Lists the ids in row order. An empty cell and a cell holding 0xFF both count as an unused
    // row, and duplicates are kept so that a test can count them.
    std::vector<uint8_t> Screens() const {
        std::vector<uint8_t> ids;
        for (uint8_t row = 0; row < 32; ++row) {
            const auto cell = meter.TableCell(ScreenTable, row, 0);
            if (!cell.empty() && cell[0] != 0xFF) ids.push_back(cell[0]);
        }
        return ids;
    }
    // A sub-key's value of the stored totalizer of a channel; none without one.
    std::optional<Bytes> TotalizerSubKey(uint8_t channel, uint8_t subKey) const {
        // Each stored value is a chain of entries: sub-key, length, data. In 01 01 00 0C 01 05 the
        // first entry names channel 0 and the second gives sub-key 0x0C the data {5}; the position
        // goes 0, 3, 6 and the walk ends.
        for (const auto& value : meter.Values(FlowTotalizer)) {
            std::optional<Bytes> found;
            bool ours = false;
            // The first test makes sure that the two header bytes exist, the second that the data
            // they announce does; a cut-off entry ends the walk instead of being read past the
            // end.
            for (std::size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size();
                 at += 2u + value[at + 1]) {
                const Bytes entry(value.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                  value.begin() + static_cast<std::ptrdiff_t>(at + 2 + value[at + 1]));
                if (value[at] == 1) ours = entry == Bytes{channel};
                if (value[at] == subKey) found = entry;
            }
            // Decided after the whole walk, because the channel entry may come after the sub-key
            // asked for. A totalizer of the right channel without that sub-key also gives nullopt.
            if (ours) return found;
        }
        return std::nullopt;
    }
    // Returns a reference into the given screen, so an assignment through it edits that screen. A
    // missing id throws, which fails the test at once instead of adding a new item.
    static Json& Item(Json& screen, std::string_view id) {
        for (auto& item : screen["Data"])
            if (item.value("Id", "") == id) return item;
        throw std::runtime_error("no item " + std::string(id));
    }

    SimulatedPelagonDevice meter;
    // Guards sent, which the receive handler fills.
    std::mutex sentMutex;
    Bytes sent;
};

// The meter's screen is the programming model's, under the identity the
// command read.
TEST_F(PelagonProgramming, TheScreenOfEachDevice) {
    std::string meterScreen = Golden::Stored("programming/golden/KavloG2ProgrammingScreen.json");
    const std::string unread = R"("Status":"Error","Error":null})";
    // The stored text has to end in exactly this tail before it is cut off and replaced; otherwise
    // the expected text would be silently wrong.
    ASSERT_EQ(meterScreen.substr(meterScreen.size() - unread.size()), unread);
    meterScreen.replace(
        meterScreen.size() - unread.size(), unread.size(),
        R"("Status":"Success","Device":"Kavlo G2","ProductCode":1792,"SerialNumber":23051877,"Error":null})");
    struct Row {
        const char* device;
        std::function<void(SimulatedPelagonDevice&)> play;
        // Each row fills either this or golden; an empty golden selects the direct comparison.
        std::string json;    // the expected text, or
        std::string golden;  // the golden that holds it
    };
    const Row rows[] = {
        {"Kavlo G2 meter", [](SimulatedPelagonDevice& d) { PlayKavloG2Meter(d); }, meterScreen, {}},
        {"Teskar endpoint",
         [](SimulatedPelagonDevice& d) { PlayTeskarEndpoint(d); },
         {},
         "commands/golden/TeskarProgrammingScreen.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        SimulatedPelagonDevice device;
        row.play(device);
        // MruWakeup keeps its state outside any object, so it is cleared to keep one device's
        // exchange from affecting the next.
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        device.AttachTo(DeviceEnd());
        const auto json =
            IrGetProgrammableItemsCommand([this] { return NewChannel(); }, Environment()).Execute().Json();
        if (row.golden.empty()) {
            EXPECT_EQ(json, row.json);
        } else {
            ExpectGolden(row.golden, json);
        }
        // The device is local to the pass while the host is a fixture member, so the link is cut
        // before the device is destroyed.
        device.Detach();
    }
}

// The front end's road on the simulated meter: read the screen, edit it,
// save, read again; the meter's store holds the new screen table, alarms
// and totalizer.
TEST_F(PelagonProgramming, AKavloMetersEditedScreenIsWhatTheNextScreenShows) {
    PlayKavloG2Meter(meter);
    meter.AttachTo(DeviceEnd());
    auto screen = Get();
    ASSERT_EQ(screen["Status"], "Success") << screen.dump();
    EXPECT_EQ(screen["Device"], "Kavlo G2");
    const auto screensBefore = Screens();

    Item(screen, "0E01-05-09")["Enabled"] = false;  // pressure off the display
    Item(screen, "0E01-05-0C")["Enabled"] = true;   // checksum on
    auto& leak = Item(screen, "1A05-01-05");
    // Toggled and not set to a fixed value, so that this is a change whatever the meter held.
    leak["Enabled"] = !leak["Enabled"].get<bool>();
    Item(screen, "0030-0C")["Value"]["Value"] = 2;  // billing units of 100
    const auto set = Set(screen.dump());
    ASSERT_EQ(set.Status, ResponseStatus::Success) << set.Json();

    // Taken from the meter's table and not from the answer, which proves that the write arrived.
    const auto screens = Screens();
    EXPECT_NE(screens, screensBefore);
    EXPECT_EQ(std::count(screens.begin(), screens.end(), 0x09), 0);
    // Exactly one: a count of two would mean that the save added a row for a screen already
    // listed.
    EXPECT_EQ(std::count(screens.begin(), screens.end(), 0x0C), 1);
    auto again = Get();
    for (const char* id : {"0E01-05-09", "0E01-05-0C", "1A05-01-05"})
        EXPECT_EQ(Item(again, id)["Enabled"], Item(screen, id)["Enabled"]) << id;
    // The totalizer written is the forward channel's (0); the meter's billing
    // unit is every channel's, so the screen, which shows the net channel's,
    // shows it too. Billing units of 100 at a resolution of 0.01 are five bars
    // (1,000: four).
    EXPECT_EQ(TotalizerSubKey(0, BillingBars), Bytes{5});
    EXPECT_EQ(TotalizerSubKey(2, BillingBars), Bytes{5});
    EXPECT_EQ(Item(again, "0030-0C")["Value"]["Value"], 2) << Item(again, "0030-0C").dump();
}

TEST_F(PelagonProgramming, ATeskarEndpointsEditedScreenIsWhatTheNextScreenShows) {
    PlayTeskarEndpoint(meter);
    meter.AttachTo(DeviceEnd());
    auto screen = Get();
    ASSERT_EQ(screen["Device"], "Teskar Endpoint") << screen.dump();
    Item(screen, "0115")["Value"]["Value"] = "Canada";
    Item(screen, "0044-02")["Value"]["Value"] = "777";
    Item(screen, "0044-04")["Value"]["Value"] = "8";
    const auto set = Set(screen.dump());
    ASSERT_EQ(set.Status, ResponseStatus::Success) << set.Json();
    // The first screen still holds the edits, so comparing it with a new read shows that the
    // endpoint stored them.
    auto again = Get();
    for (const char* id : {"0115", "0044-02", "0044-04"})
        EXPECT_EQ(Item(again, id)["Value"]["Value"], Item(screen, id)["Value"]["Value"]) << id;
}

// Nothing carried, nothing to write: both reads of the meter's values, and
// no program packet.
TEST_F(PelagonProgramming, AKavloRequestThatChangesNothingReadsTwiceAndWritesNothing) {
    PlayKavloG2Meter(meter);
    meter.AttachTo(DeviceEnd());
    const auto set = Set(R"({"Data":[],"ExtraData":{}})");
    ASSERT_EQ(set.Status, ResponseStatus::Success) << set.Json();
    const auto requests = RequestKeys();
    ASSERT_EQ(requests.size(), 3u);  // identity, previous values, process variables
    EXPECT_EQ(requests[1].size(), 15u);
    EXPECT_EQ(requests[2], (std::vector<uint16_t>{0x1A05, 0x0030, 0x0043, 0x0F03, 0x0F01, 0x003C, 0x00A0, 0x00A1,
                                                  0x0038, 0x0039, 0x0031, 0x100D}));
    // The process-variables read as it goes on the line.
    const Bytes start{0xA5, 0x0F, 0x34, 0xA0};
    // Held to the end of the test, since the iterators below point into sent.
    std::lock_guard<std::mutex> guard(sentMutex);
    // The length byte 0x34 picks out this frame: 12 keys of 4 bytes each, which is a key and a
    // zero length, plus 4 closing bytes make 52. The 15 keys of the read before it would give 64,
    // or 0x40.
    const auto at = std::search(sent.begin(), sent.end(), start.begin(), start.end());
    ASSERT_NE(at, sent.end());
    // The header's 4 bytes and the 52 that follow must have arrived before the offsets below may
    // be used.
    ASSERT_GE(sent.end() - at, 4 + 0x34);
    EXPECT_EQ(Bytes(at + 4 + 0x34 - 4, at + 4 + 0x34), (Bytes{0x29, 0xA9, 0xE0, 0x2C}));
}

// Every written key needs its acknowledgement of status 0, then the reply's
// code must be 0; the keys the meter took stay written.
TEST_F(PelagonProgramming, TheProgramReplysAcknowledgementsDecide) {
    struct Case {
        const char* name;
        uint16_t tableStatus;  // the screen table's acknowledgement; 0xFFFF: none
        // Left empty, the reply keeps the code it already had; a value replaces it after the
        // acknowledgement was added.
        std::optional<Pelagon::PelagonResponseCode> code;
        const char* error;
    };
    const Case cases[] = {
        {"all accepted", 0, std::nullopt, ""},
        {"one key refused", 1, std::nullopt, "DI-119"},
        {"one key not acknowledged", 0xFFFF, std::nullopt, "DI-119"},
        {"all accepted, the packet refused", 0, Pelagon::PelagonResponseCode::ServerError, "DI-120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPelagonDevice device;
        PlayKavloG2Meter(device);
        // The case is captured by value, so the handler does not depend on the loop's variable.
        device.SetHandler(TableWrite, [c](const Pelagon::PelagonParameter&, SimulatedPelagonDevice::Reply& reply) {
            // For 0xFFFF nothing is added, so the reply lacks this key's acknowledgement; the save
            // must treat that like a refusal, with DI-119.
            if (c.tableStatus != 0xFFFF) reply.KeyAcknowledges.emplace_back(TableWrite, c.tableStatus);
            if (c.code) reply.Packet.ResponseCode = *c.code;
        });
        meter.Detach();
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        device.AttachTo(DeviceEnd());
        auto screen =
            Json::parse(IrGetProgrammableItemsCommand([this] { return NewChannel(); }, Environment()).Execute().Json());
        // One more screen switched on makes the save write the screen table, which is what calls
        // the handler above.
        Item(screen, "0E01-05-0C")["Enabled"] = true;
        const auto set = Set(screen.dump());
        // The response may have no error and an error may have no code; both become an empty
        // string, which is how the table writes success.
        EXPECT_EQ(set.Error ? set.Error->Code.value_or("") : "", c.error) << set.Json();
        if (set.Error && std::string(c.error) == "DI-119") {
            EXPECT_EQ(set.Error->Message, "Some Parameters Were Not Programmed Successfully");
        }
        device.Detach();
    }
}

// The meter's legal state comes from the process-variables read: a MID meter
// keeps its event counter and segment screens whatever the screen chose; a
// reply without the state leaves the model as the intake made it.
TEST_F(PelagonProgramming, TheProcessVariablesReadDecidesTheScreensAMidMeterKeeps) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        SimulatedPelagonDevice device;
        PlayKavloG2Meter(device);
        // Fetched before the handler is set, so the handler can answer with the meter's own value.
        const auto stored = device.Value(ProcessVariables);
        // A shared counter, because the handler captures by copy and its copies are const; through
        // the pointer the count lasts from one read to the next.
        auto reads = std::make_shared<int>(0);
        // The previous values' read first, then the process variables.
        device.SetHandler(
            ProcessVariables, [=](const Pelagon::PelagonParameter&, SimulatedPelagonDevice::Reply& reply) {
                // Read 1 is answered in both passes. In the second pass read 2 leaves the
                // parameter out, so the save goes on without the legal state.
                if (++*reads == 2 && !answered) return;
                reply.Packet.Parameters.Add(ProcessVariables, [stored](IO::StreamBase& s) { s.Write(*stored); });
            });
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        device.AttachTo(DeviceEnd());
        // Asks for screen 0x08 on and 0x1B off. A MID meter keeps 0x1B all the same, so its
        // presence afterwards shows whether the legal state was known.
        const std::string request =
            R"({"Data":[{"Id":"0E01-05-08","ParameterType":"Screen","Enabled":true},{"Id":"0E01-05-1B","ParameterType":"Screen","Enabled":false}],"ExtraData":{}})";
        const auto set = Set(request);
        ASSERT_EQ(set.Status, ResponseStatus::Success) << set.Json();
        std::vector<uint8_t> ids;
        // The same scan as Screens, which looks at the fixture's meter and not at this local
        // device.
        for (uint8_t row = 0; row < 32; ++row) {
            const auto cell = device.TableCell(ScreenTable, row, 0);
            if (!cell.empty() && cell[0] != 0xFF) ids.push_back(cell[0]);
        }
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1B), answered ? 1 : 0);
        device.Detach();
    }
}

// A save the get answer wrote for another device writes nothing to the one
// now in front of the head; a text without the serial number programs.
TEST_F(PelagonProgramming, ASaveReadFromAnotherDeviceWritesNothing) {
    struct Case {
        const char* serial;  // the root member's JSON; none: left out
        const char* error;
    };
    // The meter's number is accepted as a number and as text, and a null or absent member is not
    // compared at all. One digit off or other text is a mismatch.
    for (const auto c : {Case{"23051877", ""}, Case{"23051878", "DI-119"}, Case{"null", ""}, Case{nullptr, ""},
                         Case{"\"23051877\"", ""}, Case{"\"another\"", "DI-119"}}) {
        SCOPED_TRACE(c.serial ? c.serial : "none");
        SimulatedPelagonDevice device;
        PlayKavloG2Meter(device);
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        device.AttachTo(DeviceEnd());
        // The serial is pasted in as raw JSON, which is why the text cases carry their own quotes.
        const std::string request =
            std::string(R"({"Data":[{"Id":"0E01-05-08","ParameterType":"Screen","Enabled":true}],"ExtraData":{})") +
            (c.serial ? std::string(R"(,"SerialNumber":)") + c.serial : "") + "}";
        const auto set = Set(request);
        EXPECT_EQ(set.Error ? set.Error->Code.value_or("") : "", c.error) << set.Json();
        bool wrote = false;
        // Any mention of the table key counts here, with data or without.
        for (const auto& packet : device.Requests())
            for (const auto& parameter : packet->Parameters) wrote |= parameter->KeyValue == TableWrite;
        EXPECT_EQ(wrote, std::string(c.error).empty());
        if (set.Error) {
            EXPECT_EQ(set.Error->Message,
                      "Programming - Serial Number Mismatch\nCheck that the IR Programming Cable was not moved to "
                      "another device.");
            EXPECT_EQ(set.Error->Action, "Programming");
            EXPECT_EQ(device.Requests().size(), 1u);  // the identity only
        }
        device.Detach();
    }
}

// A limit the meter's float cannot hold fails the save before anything is written.
TEST_F(PelagonProgramming, AnAlarmLimitThatIsNoFiniteNumberIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* alarm;
        const char* limit;
        const char* text;
    };
    PlayKavloG2Meter(meter);
    meter.AttachTo(DeviceEnd());
    auto screen = Get();
    // 1e39 is a valid double but above the largest float, about 3.4e38, so it has to be refused
    // along with NaN and the infinities. The limits are given as text, since JSON has no number
    // for NaN.
    for (const auto& c : {Case{"1A05-01-01", "HighValue", "NaN"}, Case{"1A05-01-01", "LowValue", "1e39"},
                          Case{"1A05-01-01", "HighValue", "-Infinity"}, Case{"1A05-01-08", "HighValue", "NaN"},
                          Case{"1A05-01-08", "LowValue", "1e39"}}) {
        SCOPED_TRACE(std::string(c.alarm) + " " + c.limit + " " + c.text);
        // Each case edits its own copy, so a refusal is due to this one limit.
        auto edited = screen;
        Item(edited, c.alarm)[c.limit]["Value"] = c.text;
        ExpectRefusedBeforeAnyWrite(edited);
    }
    // The same screen with its own limits is saved.
    EXPECT_FALSE(Set(screen.dump()).Error.has_value());
}

TEST_F(PelagonProgramming, AnIntakeFailureIsNamedByItsKind) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* reason;
    };
    std::exception_ptr syntax;
    // A real parser failure is caught to get the parser's own exception type; should the parse
    // succeed, the test fails here.
    try {
        const auto parsed = Json::parse("{");
        ADD_FAILURE() << parsed.dump();
    } catch (...) {
        syntax = std::current_exception();
    }
    const Case cases[] = {
        {"syntax", syntax, "Invalid JSON Syntax"},
        {"intake",
         std::make_exception_ptr(Ostrel::Domain::Model::Pelagon::ProgrammingJsonParseException("Deserializing Alarms")),
         "Error processing JSON"},
        {"anything else", std::make_exception_ptr(std::runtime_error("bad")), "Unexpected error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The code, message and action are the same for all three kinds, so the reason is what
        // tells the user what went wrong.
        const auto error = ProgrammingIntakeFailure(c.failure).Error;
        EXPECT_EQ(error.Code, "DI-118");
        EXPECT_EQ(error.Message, "Programming failed.  Please contact technical support.");
        EXPECT_EQ(error.Action, "Programming - JSON Parsing");
        EXPECT_EQ(error.Reason, c.reason);
    }
    // Through the command, before anything is written.
    PlayKavloG2Meter(meter);
    meter.AttachTo(DeviceEnd());
    // The unfinished object and the deeply nested value are both answered as syntax. The third
    // text parses but lacks ExtraData, so it gets the intake's reason.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"{", "Invalid JSON Syntax"},
        {R"({"Data":)" + Varnok::Testing::DeepJsonValue() + R"(,"ExtraData":{}})", "Invalid JSON Syntax"},
        {R"({"Data":[]})", "Error processing JSON"}};
    for (const auto& [json, reason] : refused) {
        const auto set = Set(json);
        ASSERT_TRUE(set.Error.has_value());
        EXPECT_EQ(set.Error->Code, "DI-118");
        EXPECT_EQ(set.Error->Reason, reason);
    }
    EXPECT_EQ(RequestKeys().size(), refused.size());  // an identity read each
}

// A setting whose entry also holds another that the request left out cannot
// be written whole: refused before anything is written, not answered as saved.
TEST_F(PelagonProgramming, ASettingSentWithoutItsPartnerIsRefusedBeforeAnythingIsWritten) {
    PlayKavloG2Meter(meter);
    meter.AttachTo(DeviceEnd());
    const auto screen = Get();
    // Each pair is tried in both directions, so neither setting can be saved without the other.
    // The first pair shares key 0x0030, the second key 0x0031 with sub-key 07.
    const struct {
        const char* edited;
        const char* left;
        int value;
    } cases[] = {{"0030-0C", "0030-07", 2},
                 {"0030-07", "0030-0C", 2},
                 {"0031-07-00", "0031-07-01", 2},
                 {"0031-07-01", "0031-07-00", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edited);
        auto edited = screen;
        Item(edited, c.edited)["Value"]["Value"] = c.value;
        // A null value is how this request leaves the partner out while its item stays in the
        // list.
        Item(edited, c.left)["Value"]["Value"] = nullptr;
        ExpectRefusedBeforeAnyWrite(edited);
    }
}

// The whole road once through the real serial channel, on the slave side of
// a pty whose master the simulated meter serves.
TEST_F(PelagonProgramming, AKavloMeterOverAPseudoTerminal) {
    PlayKavloG2Meter(meter);
    Pty pty;
    meter.Serve(pty);
    clock.SetRealGrace(Testing::PeerDeadline);
    // These commands take a factory and open their own channel, so each of the three runs below
    // gets a new one on the same slave device.
    const ComsFactory factory = [&] {
        return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
            pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One, clock);
    };
    auto screen = Json::parse(IrGetProgrammableItemsCommand(factory, Environment()).Execute().Json());
    Item(screen, "0E01-05-0C")["Enabled"] = true;
    EXPECT_EQ(IrSetProgrammableItemsCommand(factory, screen.dump(), Environment()).Execute().Status,
              ResponseStatus::Success);
    auto again = Json::parse(IrGetProgrammableItemsCommand(factory, Environment()).Execute().Json());
    // Serving ends before the check and while the pty still exists; the meter is a fixture member
    // and outlives it.
    meter.Detach();
    EXPECT_EQ(Item(again, "0E01-05-0C")["Enabled"], true);
}

}  // namespace
}  // namespace Varnok::Testing
