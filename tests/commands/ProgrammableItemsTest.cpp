/*
 * Runs the command that reads a device's programming screen and the command that writes an edited
 * screen back, against a simulated Zel endpoint, Vor endpoint and LCD register. The fixture gives
 * each simulator known contents; a test attaches one to the shared line, runs a command and judges
 * it by the response and by the write requests the simulator recorded. Those records show that a
 * refused screen changed nothing, which the response alone could not. Tests that change device or
 * need a clean line call Restart first and attach afterwards, while the register tests keep one
 * attachment for all their cases.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/CommandFixture.hpp"
#include "commands/programming/IrGetProgrammableItemsCommand.hpp"
#include "commands/programming/IrSetProgrammableItemsCommand.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "support/core/DeepJson.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/golden/Golden.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/register/ManufacturingInformation.hpp"
#include "transport/register/MeterConfiguration.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::GetProgramDataResponse;
using Ostrel::ViewModel::IrCommandResponse;
using Ostrel::ViewModel::JsonForm;
using Ostrel::ViewModel::ResponseStatus;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;
namespace LCD = Communication::LCDRegister::Model;

// The request codes by which the tests pick writes and status reads out of what a simulator
// recorded.
constexpr uint8_t ZelSetReading = 0x10;
constexpr uint8_t ZelGetReading = 0x0F;
constexpr uint8_t ZelExtendedStatus = 0x13;
constexpr uint8_t VorMemoryWrite = 0x09;
constexpr uint16_t VorReadingAddress = 0x0214;
constexpr uint8_t RegisterMeterConfigurationWrite = 0x03;

// Joins four bytes, least first: 0x39, 0x30, 0, 0 gives 57 + 12288 = 12345. Each byte is widened
// before its shift, because a plain byte becomes a signed int and 0x80 or more shifted by 24 would
// not fit it. Fewer than four bytes make at() throw instead of reading past the end.
uint32_t U32(const Bytes& bytes) {
    return static_cast<uint32_t>(bytes.at(0)) | static_cast<uint32_t>(bytes.at(1)) << 8 |
           static_cast<uint32_t>(bytes.at(2)) << 16 | static_cast<uint32_t>(bytes.at(3)) << 24;
}

// The screen as the front end sends it back: the reading items given, each
// with the current-reading id unless told otherwise.
std::string ReadingScreen(const std::vector<std::string>& values, const char* id = "0044-02") {
    // Each value goes in as raw JSON, so the caller chooses its type: 555 becomes a number, "0042"
    // in its own quotes becomes text, and null stays null. The doubled braces in the pattern are
    // fmt's way to write a single one.
    std::string items;
    for (const auto& value : values)
        items += fmt::format(R"({}{{"Name":"Endpoint.Parameter.Current-Reading","Id":"{}","Value":{{"Value":{}}}}})",
                             items.empty() ? "" : ",", id, value);
    return fmt::format(R"({{"Data":[{}]}})", items);
}

// The register's meter configuration with every member set apart from the others.
LCD::MeterConfiguration SampleConfiguration() {
    // The constructor takes a stream. This one holds no bytes, so the values that count are those
    // assigned below.
    IO::LittleEndianStream empty(std::make_shared<IO::MemoryStream>());
    LCD::MeterConfiguration record(empty);
    record.Brackets = 2;
    record.Configuration = 0x41;
    // Eight different bytes, so a swapped or dropped byte would show in the screen.
    record.DisplayModel = 0x0102030405060708ULL;
    record.ProgramWeek = 12;
    record.ProgramYear = 24;
    record.RateDecimal = 1;
    record.RateIncrement = 250;
    record.RateInformation = 3;
    record.RatePercentIncrement = 75;
    record.TotalDecimal = 2;
    record.TotalIncrement = 1000;
    record.StatusBytes = 0x0A0B0C;
    return record;
}

class ProgrammableItems : public CommandFixture {
protected:
    ProgrammableItems() {
        // A Zel pulse endpoint (QXN), firmware 2.13 of the 868 MHz radio.
        zel.SetFirmwareVersion(2, 13, 2);
        zel.SetSerialNumber(0, 12345678);
        // The second byte is the endpoint's type, which the test of served firmware and types
        // varies.
        zel.SetStatus(0, {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
        zel.SetReading(0, 4321);

        // A Vor pulse endpoint reading 12345.
        vor.SetMemory(0x0213, {0x00});
        vor.SetSerialField(12345678);
        // Least byte first: 0x3039 is 12345.
        vor.SetMemory(VorReadingAddress, {0x39, 0x30, 0x00});

        // Serial number "A1234": its digits as packed decimal, least first,
        // with a nibble no decimal digit has, which reads as a capital letter.
        auto information = lcd.Register().Block(SimulatedRegister::ManufacturingInformationBlock);
        // Read from index 3 down, the nibbles are A, 1, 2, 3, 4 and 0. The first five make
        // "A1234"; the low nibble of this byte is not part of the text.
        information[1] = 0x40;
        information[2] = 0x23;
        information[3] = 0xA1;
        // The block above is a copy, so the three changed bytes reach the register only when it is
        // stored back; its other bytes keep the simulator's own values.
        lcd.Register().SetBlock(SimulatedRegister::ManufacturingInformationBlock, information);
        lcd.Register().Store(SampleConfiguration());
    }

    // Opens a new channel for each command, as Set does, so nothing of a channel carries over from
    // a read to the save that follows.
    GetProgramDataResponse Get() {
        IrGetProgrammableItemsCommand command([this] { return NewChannel(); }, Environment());
        return command.Execute();
    }
    IrCommandResponse Set(std::string json) {
        IrSetProgrammableItemsCommand command([this] { return NewChannel(); }, std::move(json), Environment());
        return command.Execute();
    }

    // An empty text stands for no error, and equally for an error without a code. Tests that need
    // to tell the two apart look at Error or Status themselves.
    static std::string Code(const Ostrel::ViewModel::ReactResponse& response) {
        return response.Error ? response.Error->Code.value_or("") : "";
    }

    // A fresh line and detection table.
    void Restart() {
        // All three are detached, whichever was in use, so that one device at most answers on the
        // new line. The simulators themselves are not replaced: their memory and recorded requests
        // stay, which is why callers that count requests clear them first.
        zel.Detach();
        vor.Detach();
        lcd.Detach();
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
    }

    SimulatedZelEndpoint zel;
    SimulatedVorEndpoint vor{SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText()};
    SimulatedLcdRegister lcd;
};

const char* const ZelScreenGolden = "commands/golden/ZelProgrammingScreen.json";
const char* const VorScreenGolden = "commands/golden/VorProgrammingScreen.json";
const char* const LcdScreenGolden = "commands/golden/LcdProgrammingScreen.json";

TEST_F(ProgrammableItems, TheScreenOfEachFamily) {
    struct Row {
        const char* family;
        // Attaching waits inside a function because Restart replaces the line; a device attached
        // while the table is built would sit on the old one.
        std::function<void()> attach;
        const char* golden;
    };
    const Row rows[] = {
        {"Zel endpoint", [this] { zel.AttachTo(DeviceEnd()); }, ZelScreenGolden},
        {"Vor endpoint", [this] { vor.AttachTo(DeviceEnd()); }, VorScreenGolden},
        {"LCD register", [this] { lcd.AttachTo(DeviceEnd()); }, LcdScreenGolden},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.family);
        Restart();
        row.attach();
        ExpectGolden(row.golden, Get().Json());
    }
}

// The front end's road: read the screen, edit the reading, save, read again.
// The Zel item holds the reading as text, the Vor item as a number.
TEST_F(ProgrammableItems, AnEndpointsEditedReadingIsWhatTheNextScreenShows) {
    struct Row {
        const char* family;
        std::function<void()> attach;
        Json before;
        Json edited;
    };
    // JSON comparison minds the type, so "4321" and 4321 are not equal and each family must keep
    // its own form. The edited values reach for the width of the reading: 16777215 is the most
    // three bytes hold, and 987654321 needs a fourth.
    const Row rows[] = {
        {"Zel endpoint", [this] { zel.AttachTo(DeviceEnd()); }, "4321", "987654321"},
        {"Vor endpoint", [this] { vor.AttachTo(DeviceEnd()); }, 12345, 16777215},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.family);
        Restart();
        row.attach();
        auto screen = Json::parse(Get().Json());
        // Checked before the indexing below, since the non-const operator[] of the JSON library
        // adds an element that is missing instead of failing.
        ASSERT_EQ(screen["Data"].size(), 1u);
        EXPECT_EQ(screen["Data"][0]["Value"]["Value"], row.before);
        screen["Data"][0]["Value"]["Value"] = row.edited;
        const auto set = Set(screen.dump());
        ASSERT_EQ(set.Status, ResponseStatus::Success) << set.Json();
        EXPECT_EQ(Json::parse(Get().Json())["Data"][0]["Value"]["Value"], row.edited);
    }
}

TEST_F(ProgrammableItems, TheRegistersEditedConfigurationIsWhatTheNextScreenShows) {
    lcd.AttachTo(DeviceEnd());
    auto screen = Json::parse(Get().Json());
    // Two members change, from 1000 to 5000 and from 2 to 7. The whole configuration is compared
    // at the end, so the untouched members must survive the round trip as well.
    screen["Drissellcd"]["MeterConfiguration"]["TotalIncrement"] = 5000;
    screen["Drissellcd"]["MeterConfiguration"]["Brackets"] = 7;
    const auto set = Set(screen.dump());
    ASSERT_EQ(set.Status, ResponseStatus::Success) << set.Json();
    const auto again = Json::parse(Get().Json());
    EXPECT_EQ(again["Drissellcd"]["MeterConfiguration"].dump(), screen["Drissellcd"]["MeterConfiguration"].dump());
}

// What the saved screen's items make of the endpoint's reading, the same for
// both editions: each current-reading item with a reading is written, in
// order; an item of another id, or whose text is no number, is skipped.
TEST_F(ProgrammableItems, AnEndpointWritesEachReadingItsScreenCarries) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<uint32_t> written;
    };
    // Leading zeros do not make the text octal: "0042" is written as 42. Of two items both are
    // sent, 100 and then 200, so the later one is what the endpoint keeps.
    const Case cases[] = {
        {"a number", ReadingScreen({"555"}), {555}},
        {"decimal text", ReadingScreen({R"("0042")"}), {42}},
        {"text that is no number", ReadingScreen({R"("12a")"}), {}},
        {"null", ReadingScreen({"null"}), {}},
        {"another id", ReadingScreen({"555"}, "0044-04"), {}},
        {"no items", R"({"Data":[]})", {}},
        {"two items, the last stays", ReadingScreen({"100", R"("200")"}), {100, 200}},
        {"an item without a value", R"({"Data":[{"Id":"0044-02"},{"Id":"0044-02","Value":{"Value":9}}]})", {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        zel.ClearRequests();
        zel.AttachTo(DeviceEnd());
        auto response = Set(c.json);
        // Skipping an item is no failure: a screen that leaves nothing to write still succeeds.
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        std::vector<uint32_t> zelWritten;
        for (const auto& request : zel.RequestsOf(ZelSetReading))
            zelWritten.push_back(U32({request.Body.begin() + 1, request.Body.end()}));
        EXPECT_EQ(zelWritten, c.written);

        Restart();
        vor.ClearRequests();
        vor.AttachTo(DeviceEnd());
        response = Set(c.json);
        ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
        std::vector<uint32_t> vorWritten;
        for (const auto& request : vor.RequestsOf(VorMemoryWrite)) {
            // Four bytes come before the three of the reading. The size is checked first because
            // the indexes below are not.
            ASSERT_EQ(request.Payload.size(), 4u + 3u);
            // A zero stands in for the fourth byte, so the same helper can join a three-byte
            // reading.
            vorWritten.push_back(U32({request.Payload[4], request.Payload[5], request.Payload[6], 0}));
        }
        EXPECT_EQ(vorWritten, c.written);
    }
}

// A screen read from another endpoint (the head moved meanwhile) writes
// nothing to the one now in front of it; one without the member writes.
TEST_F(ProgrammableItems, AnEndpointRefusesAScreenReadFromAnotherDevice) {
    struct Case {
        const char* serial;  // the root member's JSON; none: left out
        bool written;
    };
    // The serial number matches as a number or as text, and null counts like a member left out: no
    // check, so the screen is written.
    for (const auto c : {Case{"12345678", true}, Case{"\"12345678\"", true}, Case{"null", true}, Case{nullptr, true},
                         Case{"11111111", false}, Case{"\"another\"", false}}) {
        SCOPED_TRACE(c.serial ? c.serial : "none");
        std::string screen = ReadingScreen({"555", "556"});
        // Goes in just before the closing brace, so {"Data":[...]} becomes
        // {"Data":[...],"SerialNumber":12345678}.
        if (c.serial) screen.insert(screen.size() - 1, std::string(R"(,"SerialNumber":)") + c.serial);
        // One function for each family; it saves the screen on a fresh line and returns how many
        // writes the endpoint received.
        const std::function<std::size_t()> written[] = {
            [&] {
                Restart();
                zel.ClearRequests();
                zel.AttachTo(DeviceEnd());
                const auto response = Set(screen);
                EXPECT_EQ(Code(response), c.written ? "" : "DI-119") << response.Json();
                // When an expected error is missing, the line above has already failed; the test
                // for Error keeps the empty optional from being read.
                if (!c.written && response.Error) {
                    EXPECT_EQ(response.Error->Message,
                              "Programming - Serial Number Mismatch\nCheck that the IR Programming Cable was not "
                              "moved to another device.");
                    EXPECT_EQ(response.Error->Action, "Programming");
                }
                return zel.RequestsOf(ZelSetReading).size();
            },
            [&] {
                Restart();
                vor.ClearRequests();
                vor.AttachTo(DeviceEnd());
                const auto response = Set(screen);
                EXPECT_EQ(Code(response), c.written ? "" : "DI-119") << response.Json();
                return vor.RequestsOf(VorMemoryWrite).size();
            },
        };
        // The screen carries two readings, so the count is two or none: a mismatch has to be found
        // before the first write, not between them.
        for (const auto& family : written) EXPECT_EQ(family(), c.written ? 2u : 0u);
    }
}

// A screen whose reading cannot be one fails before anything is written.
TEST_F(ProgrammableItems, AnEndpointRefusesAScreenItCannotRead) {
    struct Case {
        const char* name;
        std::string json;
        const char* message = nullptr;
    };
    // In the first case a good 555 comes before the bad item and still must not be written, so all
    // the items have to be read before the first is sent. A true fails the save, unlike the text
    // "12a", which is skipped. 4294967296 is one more than 32 bits hold.
    const Case cases[] = {
        {"true", ReadingScreen({"555", "true"})},
        {"a negative number", ReadingScreen({"-1"})},
        {"above 32 bits", ReadingScreen({"4294967296"})},
        {"no Data", R"({"Items":[]})"},
        {"Data not an array", R"({"Data":{}})"},
        {"not JSON", R"({"Data":[)"},
        {"nested too deep", R"({"Data":[{"Id":"0044-02","Value":)" + Varnok::Testing::DeepJsonValue() + "}]}",
         "the JSON text nests deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        zel.ClearRequests();
        zel.AttachTo(DeviceEnd());
        const auto zelSet = Set(c.json);
        EXPECT_EQ(Code(zelSet), "DI-103");
        EXPECT_TRUE(zel.RequestsOf(ZelSetReading).empty());

        Restart();
        vor.ClearRequests();
        vor.AttachTo(DeviceEnd());
        const auto vorSet = Set(c.json);
        EXPECT_EQ(Code(vorSet), "DI-103");
        EXPECT_TRUE(vor.RequestsOf(VorMemoryWrite).empty());
        // Set for the nesting case alone, where both families must pass on the parser's own words;
        // the other cases are held to the code.
        if (c.message) {
            for (const auto* set : {&zelSet, &vorSet}) {
                ASSERT_TRUE(set->Error.has_value());
                EXPECT_NE(set->Error->Message.value_or("").find(c.message), std::string::npos)
                    << set->Error->Message.value_or("");
            }
        }
    }
}

// Only the pulse endpoints of a Zel firmware have the screen: the firmware
// decides before the status is asked for, then the endpoint's type.
TEST_F(ProgrammableItems, AZelEndpointHasTheScreenOnlyOnAZelFirmwareAndAsAPulseEndpoint) {
    struct Case {
        uint8_t major, minor, firmwareType, endpointType;
        bool served;
        bool statusRead;
    };
    // 2.11 and 2.14 lie just outside the served 2.12 and 2.13 and are refused without a status
    // request. With 2.13 of type 0 the firmware passes, so the status is read, and endpoint types
    // 0x01 and 0x07 are refused by it.
    for (const auto c :
         {Case{1, 0, 0, 0x00, true, true}, Case{2, 12, 2, 0x0A, true, true}, Case{2, 13, 2, 0x00, true, true},
          Case{2, 14, 2, 0x00, false, false}, Case{2, 11, 2, 0x00, false, false}, Case{2, 13, 0, 0x01, false, true},
          Case{2, 13, 0, 0x07, false, true}}) {
        SCOPED_TRACE(fmt::format("{}.{} type {} endpoint {}", c.major, c.minor, c.firmwareType, c.endpointType));
        // Reading the screen and saving it must pass the same gate, so each case runs through both
        // commands.
        for (const bool get : {true, false}) {
            Restart();
            zel.ClearRequests();
            zel.SetFirmwareVersion(c.major, c.minor, c.firmwareType);
            zel.SetStatus(0, {0x00, c.endpointType, 0, 0, 0, 0, 0, 0, 0, 0});
            zel.AttachTo(DeviceEnd());
            const std::string code = get ? Code(Get()) : Code(Set(ReadingScreen({"1"})));
            EXPECT_EQ(code, c.served ? "" : "DI-135");
            if (!c.statusRead) {
                EXPECT_TRUE(zel.RequestsOf(ZelExtendedStatus).empty());
            }
            // The condition covers both parts: one write is expected when the command is a save
            // and the endpoint is served, none otherwise.
            EXPECT_EQ(zel.RequestsOf(ZelSetReading).size(), !get && c.served ? 1u : 0u);
        }
    }
}

// The endpoint's no to a reading is not reported as success.
TEST_F(ProgrammableItems, AZelEndpointThatRefusesAReadingFailsTheSave) {
    // With this outcome the first write is accepted and the second refused.
    zel.SetOutcome(ZelSetReading, 0xFF, 1);
    zel.AttachTo(DeviceEnd());
    const auto response = Set(ReadingScreen({"10", "20", "30"}));
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-120");
    EXPECT_EQ(response.Error->Message, "The Parameters Were Not Programmed Successfully");
    EXPECT_EQ(zel.RequestsOf(ZelSetReading).size(), 2u);  // the one after the refusal is not sent
    // The reading accepted before the refusal stays: a failed save is not rolled back.
    EXPECT_EQ(U32(zel.Register(ZelGetReading, 0)), 10u);
}

// Only a YKT endpoint keeps a fourth reading byte; any other is refused a
// reading above 24 bits rather than having it cut.
TEST_F(ProgrammableItems, AVorReadingAbove24BitsIsWrittenWholeOrNotAtAll) {
    struct Case {
        uint8_t status;
        uint32_t reading;
        bool written;
    };
    // 16777215 is 0xFFFFFF and fits three bytes; 16777216 is 0x1000000 and needs the fourth, which
    // status 0x07 has and 0x00 and 0x01 have not.
    for (const auto c : {Case{0x00, 16777215, true}, Case{0x00, 16777216, false}, Case{0x01, 0xFFFFFFFF, false},
                         Case{0x07, 16777216, true}, Case{0x07, 0xFFFFFFFF, true}}) {
        SCOPED_TRACE(fmt::format("status {} reading {}", c.status, c.reading));
        Restart();
        vor.ClearRequests();
        vor.SetMemory(0x0213, {c.status});
        // Clears all four bytes, so what an earlier case left behind cannot pass for a fourth byte
        // written by this one.
        vor.SetMemory(VorReadingAddress, {0, 0, 0, 0});
        vor.AttachTo(DeviceEnd());
        const auto response = Set(ReadingScreen({std::to_string(c.reading)}));
        EXPECT_EQ(Code(response), c.written ? "" : "DI-103") << response.Json();
        // The whole reading goes out in a single write, also when it has four bytes, so no reading
        // is left half changed between two requests.
        EXPECT_EQ(vor.RequestsOf(VorMemoryWrite).size(), c.written ? 1u : 0u);
        if (c.written) {
            EXPECT_EQ(Json::parse(Get().Json())["Data"][0]["Value"]["Value"], c.reading);
            EXPECT_EQ(U32(vor.Memory(VorReadingAddress, 4)), c.status == 0x07 ? c.reading : c.reading & 0xFFFFFF);
        }
    }
}

// Nothing reaches the register unless the request names it and carries a
// whole configuration.
TEST_F(ProgrammableItems, ARegisterRequestThatIsNotWholeWritesNothing) {
    lcd.AttachTo(DeviceEnd());
    // Read once from the untouched register; each case edits its own copy.
    const Json screen = Json::parse(Get().Json());
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        const char* code;
        std::optional<std::string> reason;
    };
    // The reason names the outermost part that is absent, and a configuration lacking one member
    // is reported as a whole, as .MeterConfiguration. An empty reason here means that the response
    // must carry none.
    const Case cases[] = {
        {"no Drissellcd", [](Json& j) { j.erase("Drissellcd"); }, "DI-156", "parsing .Drissellcd"},
        {"no ManufacturingInformation", [](Json& j) { j["Drissellcd"].erase("ManufacturingInformation"); }, "DI-156",
         "parsing .ManufacturingInformation"},
        {"no SerialNumber", [](Json& j) { j["Drissellcd"]["ManufacturingInformation"].erase("SerialNumber"); },
         "DI-156", "parsing .SerialNumber"},
        {"no MeterConfiguration", [](Json& j) { j["Drissellcd"].erase("MeterConfiguration"); }, "DI-156",
         "parsing .MeterConfiguration"},
        {"a member short", [](Json& j) { j["Drissellcd"]["MeterConfiguration"].erase("StatusBytes"); }, "DI-156",
         "parsing .MeterConfiguration"},
        {"another serial number",
         [](Json& j) { j["Drissellcd"]["ManufacturingInformation"]["SerialNumber"] = "A1235"; }, "DI-158",
         std::nullopt},
        {"the serial number in other case",
         [](Json& j) { j["Drissellcd"]["ManufacturingInformation"]["SerialNumber"] = "a1234"; }, "DI-158",
         std::nullopt},
        {"a serial number that is no text",
         [](Json& j) { j["Drissellcd"]["ManufacturingInformation"]["SerialNumber"] = 1234; }, "DI-103", std::nullopt},
        {"a member out of its range", [](Json& j) { j["Drissellcd"]["MeterConfiguration"]["Brackets"] = 256; },
         "DI-103", std::nullopt},
        {"a member not a whole number", [](Json& j) { j["Drissellcd"]["MeterConfiguration"]["Brackets"] = "2"; },
         "DI-103", std::nullopt},
        {"not JSON", [](Json& j) { j = Json::array(); }, "DI-156", "parsing .Drissellcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json request = screen;
        // Makes the request differ from what the register holds. It has to come before the case's
        // edit: afterwards, operator[] would put back a member the edit had erased.
        request["Drissellcd"]["MeterConfiguration"]["TotalIncrement"] = 5000;
        c.edit(request);
        const auto response = Set(request.dump());
        ASSERT_TRUE(response.Error.has_value());
        EXPECT_EQ(response.Error->Code, c.code);
        EXPECT_EQ(response.Error->Reason, c.reason);
        // The requests are not cleared between cases, so each check also covers the cases before
        // it.
        for (const auto& r : lcd.Register().Requests()) EXPECT_NE(r.Type, RegisterMeterConfigurationWrite);
    }
    // Text that cannot be parsed, cut short or nested too deep, ends with DI-103. The empty array
    // above is valid JSON and gets as far as the missing member, hence DI-156.
    EXPECT_EQ(Code(Set("{")), "DI-103");
    EXPECT_EQ(Code(Set(R"({"Drissellcd":)" + Varnok::Testing::DeepJsonValue() + R"(,"After":1})")), "DI-103");
}

TEST_F(ProgrammableItems, TheRegistersAnswerToTheWriteDecides) {
    struct Case {
        uint8_t outcome;
        const char* code;
        std::optional<std::string> action;
        std::optional<std::string> reason;
    };
    // Of these answers 6 alone counts as success. 10 and 98 have errors of their own, and an
    // answer without a meaning of its own is reported with its number as the reason, so 7 gives
    // "7".
    const Case cases[] = {
        {6, "", std::nullopt, std::nullopt},
        {10, "DI-153", "programming", std::nullopt},
        {98, "DI-157", "DrisselLcd Programming", "checksum error"},
        // Neither yes nor a known no: the register kept its old configuration.
        {7, "DI-157", "DrisselLcd Programming", "7"},
        {0, "DI-157", "DrisselLcd Programming", "0"},
    };
    lcd.AttachTo(DeviceEnd());
    const auto screen = Get().Json();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        lcd.Register().SetProgramOutcome(c.outcome);
        // The same unedited screen is sent each time, so the register's answer alone makes the
        // difference between the cases.
        const auto response = Set(screen);
        EXPECT_EQ(Code(response), c.code);
        if (response.Error) {
            EXPECT_EQ(response.Error->Action, c.action);
            EXPECT_EQ(response.Error->Reason, c.reason);
        }
    }
}

// The whole road once through the real serial channel, on the slave side of
// a pty whose master the simulator serves.
TEST_F(ProgrammableItems, AZelEndpointOverAPseudoTerminal) {
    Pty pty;
    zel.Serve(pty);
    clock.SetRealGrace(Testing::PeerDeadline);
    // Called by each of the three commands below, so each opens the terminal's slave side anew. It
    // holds pty and clock by reference and must not outlive them.
    const ComsFactory factory = [&] {
        return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
            pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One, clock);
    };
    auto screen = Json::parse(IrGetProgrammableItemsCommand(factory, Environment()).Execute().Json());
    // Given as text, the form in which a Zel screen holds its reading.
    screen["Data"][0]["Value"]["Value"] = "24680";
    EXPECT_EQ(IrSetProgrammableItemsCommand(factory, screen.dump(), Environment()).Execute().Status,
              ResponseStatus::Success);
    const auto again = Json::parse(IrGetProgrammableItemsCommand(factory, Environment()).Execute().Json());
    // The simulator is a member of the fixture and outlives the local pty, so it has to let go of
    // it before the test ends.
    zel.Detach();
    EXPECT_EQ(again["Data"][0]["Value"]["Value"], "24680");
}

}  // namespace
}  // namespace Varnok::Testing
