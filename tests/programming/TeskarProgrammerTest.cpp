// The Teskar endpoint's programming screen against the simulated endpoint on
// the in-memory pair: the screen read, the intake of its edited items and the
// one program packet with its per-key acknowledgements.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/ModemModels.hpp"
#include "programming/endpoint/KavloProgrammer.hpp"
#include "programming/endpoint/Reader.hpp"
#include "programming/endpoint/TeskarProgrammer.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Programmers;
using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::Domain::Model::Pelagon::KavloProgrammingModel;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::MeterModeModel;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::ModemAccessPointName;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::PulseInputConfigurationModel;
using Varnok::Ostrel::ViewModel::GetProgramDataResponse;
using Varnok::Ostrel::ViewModel::IrCommandResponse;
using Varnok::Ostrel::ViewModel::ResponseStatus;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<uint16_t>;

namespace {

constexpr uint16_t ApnKey = 0x0115;
constexpr uint16_t HardwareKey = 0x000A;
constexpr uint16_t HardwareTextKey = 0x000B;
constexpr uint16_t MeterModeKey = 0x0200;
constexpr uint16_t PulseInputKey = 0x0044;

// Lays out the part number in four bytes and the dash number in two, low byte first, followed by
// the fixed bytes 1 and 0. Hardware(34068, 1) starts 14 85 00 00 01 00, since 34068 is 0x8514, and
// appears on the screen as 34068-001.
Bytes Hardware(uint32_t part, uint16_t dash) {
    return {static_cast<uint8_t>(part),
            static_cast<uint8_t>(part >> 8),
            static_cast<uint8_t>(part >> 16),
            static_cast<uint8_t>(part >> 24),
            static_cast<uint8_t>(dash),
            static_cast<uint8_t>(dash >> 8),
            1,
            0};
}

// The terminator is part of the value, so an empty text becomes one zero byte. That differs from a
// key without data, which in a request means a read.
Bytes NulText(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// A cut-down screen item: the value sits one level down, in an object of its own, as it does in
// the screen that Read returns. Taking Json lets a case pass a number, a string or a boolean.
Json Item(const char* type, const char* id, Json value) {
    return Json{{"Id", id}, {"ParameterType", type}, {"Value", Json{{"Value", std::move(value)}}}};
}

// Gives the code of a ForwardErrorException, or an empty string when the call returns normally. An
// exception of that type without a code also gives an empty string; other exception types pass
// through and fail the test.
std::string CodeOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const ForwardErrorException& e) {
        return e.Error.Code.value_or("");
    }
    return "";
}

// Play sets up an endpoint and a session to it, the programmer works over that session, and the
// tests judge the outcome by the device's recorded requests and stored values. Requests accumulate
// until the next Play, so tests either take a count beforehand or expect totals.
class TeskarProgrammerOnSimulator : public ::testing::Test {
protected:
    // A fresh simulated endpoint with its key table changed: a key set to none is removed.
    void Play(const std::vector<std::pair<uint16_t, std::optional<Bytes>>>& changes = {}) {
        // The old session is released while the host and device it talked through still exist;
        // after that those are replaced.
        session.reset();
        device = std::make_unique<Testing::SimulatedPelagonDevice>();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        device->AttachTo(host->CrossCommunications());
        session = std::make_unique<Varnok::Pelagon::SerialPacketSession>(
            host, std::make_shared<Testing::RecordingLog>(), clock);
        auto keys = Testing::TeskarEndpointKeys();
        // Changes go into the table before the endpoint plays it. An empty optional erases the
        // row, which gives an endpoint that lacks the key; an empty text would leave the key
        // present.
        for (const auto& [key, value] : changes) {
            if (value)
                Testing::SetKey(keys, key, *value);
            else
                std::erase_if(keys, [key](const auto& row) { return row.first == key; });
        }
        Testing::PlayTeskarEndpoint(*device, keys);
    }

    // Keeps one inner list per request, so a test sees how keys were grouped into packets and not
    // just which were asked for.
    std::vector<Keys> AskedKeys() const {
        std::vector<Keys> asked;
        for (const auto& request : device->Requests()) {
            Keys keys;
            for (const auto& parameter : request->Parameters) keys.push_back(parameter->KeyValue);
            asked.push_back(keys);
        }
        return asked;
    }

    // The program packet's entries: key and value bytes.
    std::vector<std::pair<uint16_t, Bytes>> Written() const {
        std::vector<std::pair<uint16_t, Bytes>> written;
        for (const auto& request : device->Requests())
            for (const auto& parameter : request->Parameters) {
                // A key without data is a read request, and an entry with data is a write. This
                // sorts the programmed entries out of the whole request history.
                if (!parameter->HasData()) continue;
                // Read continues from the current position, and handling the request may have
                // moved it, so the stream is rewound first.
                parameter->Data->SeekToBeginning();
                written.emplace_back(parameter->KeyValue, parameter->Data->Read(parameter->Length));
            }
        return written;
    }

    // Takes the path of a save: the items are parsed into a fresh model, then the programmer reads
    // the device and writes what changed. Data must be a JSON array, as get_ref throws for another
    // type. Exceptions reach the caller, which the tests on refusals count on.
    IrCommandResponse Program(const Json& data) {
        KavloProgrammingModel model;
        programmer.Parse(std::span<const Json>(data.get_ref<const Json::array_t&>()), model);
        IrCommandResponse response;
        programmer.Program(model, *session, response);
        return response;
    }

    // Members are destroyed in reverse order, so the clock outlives the session that was built
    // with it.
    Testing::ManualClock clock;
    std::shared_ptr<Communication::CrossOverRawCommunications> host;
    std::unique_ptr<Testing::SimulatedPelagonDevice> device;
    std::unique_ptr<Varnok::Pelagon::SerialPacketSession> session;
    TeskarProgrammer programmer;
};

}  // namespace

// Six keys go out in a single request, and the exact JSON fixes the item order, labels and
// actions. The meter mode is asked for although it gets no item here, because the reading and dial
// count are offered depending on it.
TEST_F(TeskarProgrammerOnSimulator, ReadsTheScreenInOnePacket) {
    Play();
    GetProgramDataResponse response;
    programmer.Read(*session, 0x0600, response);
    EXPECT_EQ(AskedKeys(),
              (std::vector<Keys>{{ApnKey, 0x000C, HardwareKey, HardwareTextKey, MeterModeKey, PulseInputKey}}));
    // The region, then the reading and dial count of the register-pulse mode;
    // this hardware offers no meter mode.
    EXPECT_EQ(response.Json(),
              R"({"Data":[{"Name":"Endpoint.Parameter.Access-Point-Region","NameOrder":0,"Group":"Endpoint","GroupOrd)"
              R"(er":1100,"Id":"0115","HwVersion":"34068-001","ParameterType":"Endpoint","Locked":false,"BannerText":)"
              R"("Warning:  Changing Access Point Region may result in lost data.  Please contact Tech Support to det)"
              R"(ermine if further action is necessary.","Value":{"Id":"0115","Value":"US","ValueType":"string","Lock)"
              R"(ed":false,"Selections":[{"Value":"","Description":"Automatic"},{"Value":"US","Description":"US"},{"V)"
              R"(alue":"Canada","Description":"Canada"}]}},{"Name":"Endpoint.Parameter.Current-Raw-Meter-Reading","Na)"
              R"(meOrder":0,"Group":"Endpoint","GroupOrder":1100,"Id":"0044-02","ParameterType":"Endpoint","Locked":f)"
              R"(alse,"Value":{"Id":"0044-02","Value":"452301","ValueType":"string","Locked":false,"Mask":"^[0-9]{0,9)"
              R"(}$"}},{"Name":"Endpoint.Parameter.Dial-Count","NameOrder":0,"Group":"Endpoint","GroupOrder":1100,"Id)"
              R"(":"0044-04","ParameterType":"Endpoint","Locked":false,"Value":{"Id":"0044-04","Value":"6","ValueType)"
              R"(":"string","Locked":false,"Selections":[{"Value":"4","Description":"4"},{"Value":"5","Description":")"
              R"(5"},{"Value":"6","Description":"6"},{"Value":"7","Description":"7"},{"Value":"8","Description":"8"},)"
              R"({"Value":"9","Description":"9"}]}}],"Actions":[{"Name":"Endpoint.Action.Save","Group":"Actions","Met)"
              R"(hod":"ProgrammingModule.setProgramData","Enabled":false,"OrderName":2600,"OrderGroup":100,"Permissio)"
              R"(n":null,"Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":")"
              R"(readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Ti)"
              R"(tle":"Reading Device","Message":"Data processing in progress..."},"Title":"Saving Programming","Mess)"
              R"(age":"Saving programming changes in progress..."}],"ExtraData":{},"Status":"Error","Error":null})");
}

TEST_F(TeskarProgrammerOnSimulator, HardwareDecidesWhetherTheEndpointIsServed) {
    struct Case {
        const char* name;
        std::optional<Bytes> version;
        std::optional<Bytes> text;
        bool refused;
    };
    // The binary version decides when it is present, and the text is consulted without it. That is
    // why a refused number in the text does no harm beside the version 34068-001. With neither key
    // the endpoint is refused as well.
    const std::vector<Case> cases = {
        {"served", Hardware(34068, 1), NulText("CEL.34068-001.3"), false},
        {"the version refuses 31846-004", Hardware(31846, 4), NulText("CEL.34068-001.3"), true},
        {"the version wins over the text", Hardware(34068, 1), NulText("CEL.31846-004.1"), false},
        {"the text alone refuses 31846-004", std::nullopt, NulText("CEL.31846-004.1"), true},
        {"the text alone serves", std::nullopt, NulText("CEL.31846-002.1"), false},
        {"no hardware at all", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play({{HardwareKey, c.version}, {HardwareTextKey, c.text}});
        GetProgramDataResponse read;
        EXPECT_EQ(CodeOf([&] { programmer.Read(*session, 0x0600, read); }), c.refused ? "DI-135" : "");
        // The same check comes before anything is written.
        const auto requests = device->Requests().size();
        // Program makes its own read and does not rely on the earlier one. Canada differs from the
        // endpoint's region, so a served endpoint gets two requests, a read and a write, while a
        // refused one gets just the read.
        EXPECT_EQ(CodeOf([&] { Program(Json::array({Item("Endpoint", "0115", "Canada")})); }),
                  c.refused ? "DI-135" : "");
        EXPECT_EQ(device->Requests().size(), requests + (c.refused ? 1 : 2));
    }
}

TEST_F(TeskarProgrammerOnSimulator, AccessPointRegionsOnTheScreenFollowTheHardware) {
    struct Case {
        Bytes version;
        std::string apn;
        std::vector<std::string> selections;  // empty: no entry
        std::string value;
    };
    // A known APN is translated to its region. An empty one matches the Automatic selection, whose
    // value is empty, and an unknown one is shown under its own name although the selections do
    // not contain it. 44915-002 has no Automatic, and 31846-002 gets no region item at all.
    const std::vector<Case> cases = {
        {Hardware(34068, 1), "m2m.teskar.us", {"|Automatic", "US|US", "Canada|Canada"}, "US"},
        {Hardware(34068, 1), "", {"|Automatic", "US|US", "Canada|Canada"}, ""},
        {Hardware(34068, 1), "private.apn", {"|Automatic", "US|US", "Canada|Canada"}, "private.apn"},
        {Hardware(44915, 2), "iot.teskar.ca", {"US|US", "Canada|Canada"}, "Canada"},
        {Hardware(31846, 2), "m2m.teskar.us", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apn);
        Play({{HardwareKey, c.version}, {ApnKey, NulText(c.apn)}});
        GetProgramDataResponse response;
        programmer.Read(*session, 0x0600, response);
        const auto item =
            std::find_if(response.Data.begin(), response.Data.end(), [](const auto& i) { return i.Id == "0115"; });
        if (c.selections.empty()) {
            EXPECT_EQ(item, response.Data.end());
            continue;
        }
        ASSERT_NE(item, response.Data.end());
        const auto json = item->ToJson();
        EXPECT_EQ(json["Value"]["Value"], c.value);
        std::vector<std::string> shown;
        for (const auto& s : json["Value"]["Selections"])
            shown.push_back(s["Value"].get<std::string>() + "|" + s["Description"].get<std::string>());
        EXPECT_EQ(shown, c.selections);
    }
}

// Three of the seven items reach the model, in the order they were given. The others are skipped
// without an exception, so one unusable item does not stop the rest.
TEST(TeskarProgrammerIntake, TakesOnlyTheEndpointItemsIntoTheModel) {
    const auto data = Json::array({
        Item("Endpoint", "0115", "Automatic"),
        Item("Endpoint", "0200", "0"),
        Item("Endpoint", "0044-02", 500),
        Item("Endpoint", "9999", "1"),                        // no parser
        Item("Alarm", "0115", "US"),                          // another kind, whatever its id
        Json{{"Id", "0200"}, {"ParameterType", "Endpoint"}},  // no value
        Item("Endpoint", "", "1"),
    });
    KavloProgrammingModel model;
    TeskarProgrammer().Parse(std::span<const Json>(data.get_ref<const Json::array_t&>()), model);
    ASSERT_EQ(model.ToBeProgrammed.size(), 3u);
    const auto apn = std::dynamic_pointer_cast<ModemAccessPointName>(model.ToBeProgrammed[0]);
    ASSERT_NE(apn, nullptr);
    // Automatic resolves to the empty name, so the text alone cannot tell it from a model where no
    // region was chosen. ApnHasValue makes that difference.
    EXPECT_TRUE(apn->ApnHasValue);
    EXPECT_EQ(apn->ApnRaw, "");
    const auto mode = std::dynamic_pointer_cast<MeterModeModel>(model.ToBeProgrammed[1]);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Mode, uint8_t{0});
    const auto input = std::dynamic_pointer_cast<PulseInputConfigurationModel>(model.ToBeProgrammed[2]);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->MeterReading, 500u);
    EXPECT_FALSE(input->DialCount);
}

// The first of the two items creates the pulse input and the second fills in the same one. Two
// separate models would not do: a dial count without an entered reading is not programmed, so the
// changed dial count would be lost.
TEST(TeskarProgrammerIntake, ReadingAndDialCountShareOnePulseInputInEitherOrder) {
    for (const bool dialsFirst : {true, false}) {
        SCOPED_TRACE(dialsFirst ? "dial count first" : "reading first");
        auto reading = Item("Endpoint", "0044-02", "123456");
        auto dials = Item("Endpoint", "0044-04", "8");
        const auto data = dialsFirst ? Json::array({dials, reading}) : Json::array({reading, dials});
        KavloProgrammingModel model;
        TeskarProgrammer().Parse(std::span<const Json>(data.get_ref<const Json::array_t&>()), model);
        ASSERT_EQ(model.ToBeProgrammed.size(), 1u);
        const auto input = std::dynamic_pointer_cast<PulseInputConfigurationModel>(model.ToBeProgrammed[0]);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->MeterReading, 123456u);
        EXPECT_EQ(input->DialCount, uint8_t{8});
    }
}

// The limits are those of the target fields. 4294967296 is one more than the 32-bit reading holds,
// and 256 is one more than the 8-bit dial count holds. Both fail instead of wrapping round, as
// does -1, and true is not taken as 1.
TEST(TeskarProgrammerIntake, AValueThatIsNoNumberFailsTheParse) {
    const std::vector<Json> items = {
        Item("Endpoint", "0044-02", "12a"), Item("Endpoint", "0044-02", -1),    Item("Endpoint", "0044-02", 4294967296),
        Item("Endpoint", "0044-02", true),  Item("Endpoint", "0044-04", "256"), Item("Endpoint", "0200", "1.5"),
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.dump());
        KavloProgrammingModel model;
        EXPECT_THROW(TeskarProgrammer().Parse(item, model), FormatException);
    }
}

TEST(TeskarProgrammerIntake, EveryEndpointIdHasItsParserAndOthersDoNothing) {
    std::vector<std::string> ids;
    for (const auto& [id, parser] : TeskarProgrammer::ParserMapper()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"0115", "0044-02", "0200", "0044-04"}));
    EXPECT_FALSE(TeskarProgrammer::ParserMapper().Contains("0044-05"));
    KavloProgrammingModel model;
    // Indexing with an unknown id yields a parser that can be called and leaves the model alone,
    // so a caller need not look for the id first.
    TeskarProgrammer::ParserMapper()["0044-05"](Item("Endpoint", "0044-05", "1"), model);
    EXPECT_TRUE(model.ToBeProgrammed.empty());
}

TEST_F(TeskarProgrammerOnSimulator, NothingQueuedSucceedsWithoutAPacket) {
    Play();
    const auto response = Program(Json::array());
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_EQ(device->Requests().size(), 1u);
    // An unchanged reading and dial count write nothing either.
    const auto unchanged =
        Program(Json::array({Item("Endpoint", "0044-02", 452301), Item("Endpoint", "0044-04", "6")}));
    EXPECT_EQ(unchanged.Status, ResponseStatus::Success);
    // The count covers both calls: one read for each and no write. The entered values equal the
    // endpoint's 452301 and 6, whether they came as a number or as a string.
    EXPECT_EQ(device->Requests().size(), 2u);
}

TEST_F(TeskarProgrammerOnSimulator, TheRegionIsWrittenAsTheApnOfTheHardwareAndMeterMode) {
    struct Case {
        const char* name;
        Bytes version;
        std::optional<Bytes> meterMode;
        const char* region;
        std::string written;
    };
    // US has no single APN. On 34068-002 it is lte.teskar.us in mode 0 and iot.teskar.us in mode 1
    // or when the mode is absent, while 34068-001 in mode 0 gets m2m.teskar.us. The programmer
    // therefore needs the hardware and the mode from its read before it can write.
    const std::vector<Case> cases = {
        {"US on 34068-002 in mode 0", Hardware(34068, 2), Bytes{0}, "US", "lte.teskar.us"},
        {"US on 34068-002 in mode 1", Hardware(34068, 2), Bytes{1}, "US", "iot.teskar.us"},
        {"US on 34068-002 without a mode", Hardware(34068, 2), std::nullopt, "US", "iot.teskar.us"},
        {"US on 34068-001 in mode 0", Hardware(34068, 1), Bytes{0}, "US", "m2m.teskar.us"},
        {"US on 44915-002", Hardware(44915, 2), Bytes{0}, "US", "iot.teskar.us"},
        {"Canada", Hardware(34068, 2), Bytes{0}, "Canada", "iot.teskar.ca"},
        {"Automatic: the empty name", Hardware(34068, 2), Bytes{0}, "Automatic", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An APN of no region, so that every region is a change.
        Play({{HardwareKey, c.version}, {MeterModeKey, c.meterMode}, {ApnKey, NulText("private.apn")}});
        const auto before = device->Requests().size();
        const auto response = Program(Json::array({Item("Endpoint", "0115", c.region)}));
        EXPECT_EQ(response.Status, ResponseStatus::Success);
        EXPECT_EQ(device->Requests().size(), before + 2);
        EXPECT_EQ(device->Value(ApnKey), NulText(c.written));
    }
}

// An item counts as changed by what the screen shows, not by the APN it would resolve to. With
// lte.teskar.us on the device the screen says US, and when US comes back the endpoint keeps its
// name.
TEST_F(TeskarProgrammerOnSimulator, TheScreenSavedAsReadWritesNothing) {
    // 34068-001 outside mode 0 would resolve "US" to another US APN than the device has.
    for (const std::string apn : {"m2m.teskar.us", "lte.teskar.us", "iot.teskar.ca", "", "private.apn"}) {
        SCOPED_TRACE(apn);
        Play({{HardwareKey, Hardware(34068, 1)}, {MeterModeKey, Bytes{1}}, {ApnKey, NulText(apn)}});
        GetProgramDataResponse read;
        programmer.Read(*session, 0x0600, read);
        const auto screen = Json::parse(read.Json())["Data"];
        // An empty list would also write nothing, and the case would pass without testing the
        // comparison.
        ASSERT_FALSE(screen.empty());
        const auto before = device->Requests().size();
        const auto response = Program(screen);
        EXPECT_EQ(response.Status, ResponseStatus::Success);
        EXPECT_EQ(device->Requests().size(), before + 1) << "the read only";
        EXPECT_EQ(device->Value(ApnKey), NulText(apn));
    }
}

// The region is resolved before the packet is sent, and part number 12345-678 has no APN for US.
// The failure also holds back the reading 7 from the same save, so the endpoint is not left half
// changed.
TEST_F(TeskarProgrammerOnSimulator, USOnAPartNumberWithoutAUsApnFailsBeforeAnythingIsWritten) {
    Play({{HardwareKey, Hardware(12345, 678)}, {ApnKey, NulText("iot.teskar.ca")}});
    const auto before = device->Requests().size();
    EXPECT_THROW(Program(Json::array({Item("Endpoint", "0115", "US"), Item("Endpoint", "0044-02", 7)})),
                 KeyNotFoundException);
    EXPECT_EQ(device->Requests().size(), before + 1) << "the read only";
    EXPECT_EQ(device->Value(ApnKey), NulText("iot.teskar.ca"));
}

TEST_F(TeskarProgrammerOnSimulator, ADialCountBeforeTheReadingIsWrittenWithIt) {
    Play();
    // The dial count arrives first and waits in the shared pulse input for its reading. It is
    // written because 8 differs from the endpoint's 6, and 500 = 0x01F4 goes out as 0xF4 0x01 0x00
    // 0x00.
    const auto response = Program(Json::array({Item("Endpoint", "0044-04", "8"), Item("Endpoint", "0044-02", "500")}));
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    // Channel 0, reading 500, dial count 8: one entry.
    EXPECT_EQ(Written(),
              (std::vector<std::pair<uint16_t, Bytes>>{
                  {PulseInputKey, {0x01, 0x01, 0x00, 0x02, 0x04, 0xF4, 0x01, 0x00, 0x00, 0x04, 0x01, 0x08}}}));
}

TEST_F(TeskarProgrammerOnSimulator, EveryWrittenKeyNeedsItsAcknowledgement) {
    struct Case {
        const char* name;
        // The simulated endpoint's answer to the written APN.
        std::function<void(Testing::SimulatedPelagonDevice::Reply&)> answer;
        const char* code;
    };
    // An acceptance must be there and no refusal may stand beside it: silence about the key counts
    // as failure, and a status other than 0 outweighs an earlier 0. Those give DI-119. A packet
    // refused as a whole gives DI-120 even if the key itself was accepted.
    const std::vector<Case> cases = {
        {"accepted", [](auto& r) { r.KeyAcknowledges.emplace_back(ApnKey, 0); }, ""},
        {"no acknowledgement, response code 0", [](auto&) {}, "DI-119"},
        {"refused", [](auto& r) { r.KeyAcknowledges.emplace_back(ApnKey, 0x0001); }, "DI-119"},
        {"a refusal after an acceptance",
         [](auto& r) {
             r.KeyAcknowledges.emplace_back(ApnKey, 0);
             r.KeyAcknowledges.emplace_back(ApnKey, 0xFF00);
         },
         "DI-119"},
        {"accepted in a refused packet",
         [](auto& r) {
             r.KeyAcknowledges.emplace_back(ApnKey, 0);
             r.Packet.ResponseCode = Varnok::Pelagon::PelagonResponseCode::ServerError;
         },
         "DI-120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play();
        // The handler answers reads of the key as well as writes, so it has to supply the current
        // APN first. With a US name there, Canada is a change and gets written, and the case's
        // answer then applies to that write.
        device->SetHandler(ApnKey, [&c](const Varnok::Pelagon::PelagonParameter& request, auto& reply) {
            if (!request.HasData())
                reply.Packet.Parameters.Add(Varnok::Pelagon::PelagonExtendedKey::ModemAccessPointName,
                                            NulText("m2m.teskar.us"));
            else
                c.answer(reply);
        });
        std::optional<IrCommandResponse> response;
        EXPECT_EQ(CodeOf([&] { response = Program(Json::array({Item("Endpoint", "0115", "Canada")})); }), c.code);
        // The response stays empty when Program throws, so it is read just for the case that
        // expects no code.
        if (*c.code == '\0') {
            EXPECT_EQ(response->Status, ResponseStatus::Success);
        }
    }
}

TEST_F(TeskarProgrammerOnSimulator, TwoKeysAcknowledgedInOneEntryAreBothAccepted) {
    Play();
    // Canada and the reading 7 both differ from what the endpoint holds, so both keys are written.
    // Success then needs an acknowledgement that covers the two of them.
    const auto response = Program(Json::array({Item("Endpoint", "0115", "Canada"), Item("Endpoint", "0044-02", 7)}));
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_EQ(Written().size(), 2u);
}

TEST_F(TeskarProgrammerOnSimulator, AnUnansweredPacketFailsTheCall) {
    Play();
    device->SetSilentAfter(1);
    IrCommandResponse response;
    KavloProgrammingModel model;
    model.ToBeProgrammed.push_back(std::make_shared<ModemAccessPointName>());
    auto& apn = dynamic_cast<ModemAccessPointName&>(*model.ToBeProgrammed[0]);
    // The model is built by hand without the intake, so the flag has to be set here to make the
    // name count as entered.
    apn.ApnHasValue = true;
    // The read is answered and the write is not. A missing reply surfaces as ReplyException,
    // unlike a refusal by the endpoint, which becomes a ForwardErrorException with a code.
    EXPECT_THROW(programmer.Program(model, *session, response), ReplyException);
    EXPECT_EQ(device->Requests().size(), 2u);
    device->SetSilentAfter(0);
    GetProgramDataResponse read;
    EXPECT_THROW(programmer.Read(*session, 0x0600, read), ReplyException);
}

TEST_F(TeskarProgrammerOnSimulator, TheReaderAsksForTheFirmwareVersionsAlone) {
    Play();
    // The reader is given three models, and Get returns them by type after the read. The two
    // firmware keys are first asked for one at a time and then all three keys together in the
    // order of the models, which makes three requests.
    Reader reader{std::make_shared<MeterModeModel>(), std::make_shared<Varnok::Pelagon::Model::FirmwareVersionModel>(),
                  std::make_shared<Varnok::Pelagon::Model::FirmwareVersionStringModel>()};
    reader.Read(*session);
    EXPECT_EQ(AskedKeys(), (std::vector<Keys>{{0x0008}, {0x0009}, {MeterModeKey, 0x0008, 0x0009}}));
    EXPECT_EQ(reader.Get<Varnok::Pelagon::Model::FirmwareVersionStringModel>()->FullVersionString, "1.12.1305");
    EXPECT_EQ(reader.Get<MeterModeModel>()->Mode, uint8_t{1});
}

// Reading, both forms of parsing and programming all end with the code DI-135. No device is
// attached to the channel, so the refusal cannot depend on an answer.
TEST(KavloProgrammerTest, RefusesEveryOperation) {
    KavloProgrammer programmer;
    KavloProgrammingModel model;
    auto channel = std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::ManualClock clock;
    Varnok::Pelagon::SerialPacketSession session{channel, std::make_shared<Testing::RecordingLog>(), clock};
    GetProgramDataResponse read;
    IrCommandResponse write;
    const Json item = Item("Endpoint", "0115", "US");
    EXPECT_EQ(CodeOf([&] { programmer.Read(session, 0x0700, read); }), "DI-135");
    EXPECT_EQ(CodeOf([&] { programmer.Parse(item, model); }), "DI-135");
    EXPECT_EQ(CodeOf([&] { programmer.Parse(std::span<const Json>(&item, 1), model); }), "DI-135");
    EXPECT_EQ(CodeOf([&] { programmer.Program(model, session, write); }), "DI-135");
}
