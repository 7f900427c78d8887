// Endpoint status flags, up time, temperature and battery models, and the AT-reply readers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/Helpers.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "support/core/DeepJson.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using S = DeviceStatusModel::Statuses;
using Fields = std::vector<std::string>;

namespace {

// Builds the document the parser expects, with each flag nested as Value.Value and Enabled set to
// true. The ordered JSON type keeps the members in the order written.
std::string StatusItems(const std::vector<std::pair<std::string, bool>>& items) {
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (const auto& [name, value] : items)
        data.push_back({{"Name", name}, {"Enabled", true}, {"Value", {{"Value", value}}}});
    // The doubled braces matter: nlohmann reads a list of pairs that start with a string as an
    // object, so this gives {"Data": [...]}.
    return nlohmann::ordered_json{{"Data", data}}.dump();
}

// Dereferences both the model and its status without a check, so it suits input that parses to a
// status. Errors thrown while parsing pass through to the test.
uint16_t StatusFrom(const std::string& json, bool setStatus) {
    return *DeviceStatusModel::GetDeviceStatusFromJson(json, setStatus)->StatusRaw;
}

}  // namespace

TEST(DeviceStatusModel, ListsAndNamesTheSetFlags) {
    // The bytes 81 01 are read low byte first as 0x0181, which sets bits 0, 7 and 8. The list and
    // the descriptions follow that bit order, while the joined text is sorted by name, so "3-Wire"
    // moves to the front.
    const DeviceStatusModel model(ReceivedParameter(0x14, {0x81, 0x01}));
    EXPECT_EQ(model.StatusRaw, 0x0181);
    EXPECT_EQ(model.StatusList(), (std::vector<S>{S::Tamper, S::KavloMeterTamper, S::ThreeWireError}));
    EXPECT_TRUE(model.HasActiveStatuses());
    EXPECT_EQ(model.StatusString(), "3-Wire Transaction Error, Kavlo Plus Meter Tamper, Tamper");
    EXPECT_EQ(model.StatusDescriptions(), (Fields{"Tamper", "Kavlo Plus Meter Tamper", "3-Wire Transaction Error"}));

    // 0x0200 lies just above the nine known flags, which end at 0x0100. It behaves like zero: the
    // list and the text are there but empty, not absent.
    for (const uint16_t raw : {0x0000, 0x0200}) {
        const DeviceStatusModel empty(raw);
        EXPECT_EQ(empty.StatusList(), std::vector<S>{}) << raw;
        EXPECT_FALSE(empty.HasActiveStatuses());
        EXPECT_EQ(empty.StatusString(), "");
    }
    EXPECT_EQ(DeviceStatusModel(uint16_t{0x01FF}).StatusList()->size(), 9u);
}

TEST(DeviceStatusModel, WithoutAStatusEverythingIsAbsent) {
    // The packet carries an up time but no status. All status values must then be absent, which
    // differs from a received status of zero.
    const DeviceStatusModel model(ReceivedPacket([](Varnok::Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.Add(Varnok::Pelagon::PelagonCoreKey::DeviceUpTime, uint32_t{5});
    }));
    EXPECT_FALSE(model.StatusRaw);
    EXPECT_FALSE(model.StatusList());
    EXPECT_FALSE(model.StatusDescriptions());
    EXPECT_FALSE(model.StatusString());
    EXPECT_FALSE(model.HasActiveStatuses());

    DeviceStatusModel fromPacket;
    fromPacket.Process(ReceivedPacket([](Varnok::Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.Add(Varnok::Pelagon::PelagonCoreKey::DeviceStatus, uint16_t{0x10});
    }));
    EXPECT_EQ(fromPacket.StatusList(), std::vector<S>{S::LowBattery});
    // A null packet does not clear the status read before.
    fromPacket.Process(nullptr);
    EXPECT_EQ(fromPacket.StatusRaw, 0x10);
}

TEST(DeviceStatusModel, StatusWordFromTheFrontEndItems) {
    // Tamper is bit 0 and Low Battery 0x10. With the flag false, both named items count whatever
    // their value, giving 1 + 16 = 17. With it true, the items whose value is false count, which
    // leaves 16.
    const auto items = StatusItems({{"Tamper", true}, {"Low Battery", false}});
    EXPECT_EQ(StatusFrom(items, false), 17);
    EXPECT_EQ(StatusFrom(items, true), 16);
    // An unknown name adds no bit and is no error, so just the 4 of "IR Program" remains.
    EXPECT_EQ(StatusFrom(StatusItems({{"Not a status", false}, {"IR Program", false}}), false), 4);
    EXPECT_EQ(StatusFrom(R"({"Data":[{"Value":{"Value":true}},{"Name":"Tamper","Value":{"Value":false}}]})", false), 1);
    EXPECT_EQ(StatusFrom(R"({"Data":[]})", false), 0);
}

TEST(DeviceStatusModel, AStatusNamedTwiceCountsOnce) {
    // Flags are combined with "or", not added. Adding Tamper twice would give 2, which is the bit
    // of CommunicationError, a status nobody named.
    EXPECT_EQ(StatusFrom(StatusItems({{"Tamper", false}, {"Tamper", false}}), false), 1);
    EXPECT_EQ(
        StatusFrom(StatusItems({{"Tamper", false}, {"Tamper", false}, {"Meter/Encoder Communication Error", false}}),
                   true),
        3);
    EXPECT_EQ(StatusFrom(StatusItems({{"Tamper", false}, {"Tamper", false}}), false) & uint16_t(S::CommunicationError),
              0);
}

TEST(DeviceStatusModel, BadStatusItemsAreProgrammingJsonErrors) {
    // Name must be a string, Value an object with a real boolean inside, and Enabled a boolean
    // when it is given; "yes" and 1 are refused. An absent Enabled is accepted, as an earlier test
    // shows.
    const char* bad[] = {
        R"({"Data":[{"Name":"Tamper","Value":true}]})",
        R"({"Data":[{"Name":"Tamper"}]})",
        R"({"Data":[{"Name":"Tamper","Value":{}}]})",
        R"({"Data":[{"Name":"Tamper","Value":{"Value":"true"}}]})",
        R"({"Data":[{"Name":"Tamper","Enabled":"yes","Value":{"Value":true}}]})",
        R"({"Data":[{"Name":"Tamper","Enabled":1,"Value":{"Value":true}}]})",
        R"({"Data":[{"Name":7,"Value":{"Value":true}}]})",
    };
    for (const char* json : bad) {
        try {
            DeviceStatusModel::GetDeviceStatusFromJson(json, false);
            ADD_FAILURE() << json;
        } catch (const ProgrammingJsonParseException& e) {
            EXPECT_STREQ(e.what(), "Deserializing alarms");
            // The exception carries the one bad item, taken here as the first element of "Data".
            EXPECT_EQ(e.Data(), nlohmann::ordered_json::parse(json)["Data"][0]) << json;
            EXPECT_TRUE(e.InnerException()) << json;
        }
    }
    // Problems outside the items have their own errors: no "Data" is a missing key, broken or too
    // deeply nested text is the parser's error, and a "Data" that is not an array is an invalid
    // operation.
    EXPECT_THROW(DeviceStatusModel::GetDeviceStatusFromJson(R"({"Items":[]})", false), KeyNotFoundException);
    EXPECT_THROW(DeviceStatusModel::GetDeviceStatusFromJson("{", false), nlohmann::json::parse_error);
    EXPECT_THROW(DeviceStatusModel::GetDeviceStatusFromJson(
                     R"({"Data":)" + Varnok::Testing::DeepJsonValue() + R"(,"After":1})", false),
                 nlohmann::json::parse_error);
    EXPECT_THROW(DeviceStatusModel::GetDeviceStatusFromJson(R"({"Data":{}})", false), InvalidOperationException);
}

TEST(DeviceUptimeModel, FormatsDaysHoursMinutesSeconds) {
    // 86399 is one second short of a day, and 90061 is 86400 + 3600 + 60 + 1, one of each unit.
    // The last row is the 32-bit maximum. Days are not padded; the other parts have two digits.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0:00:00:00"}, {86399, "0:23:59:59"}, {90061, "1:01:01:01"}, {4294967295u, "49710:06:28:15"}};
    for (const auto& [seconds, text] : cases) {
        const DeviceUptimeModel model(
            ReceivedParameter(0x2A, {static_cast<uint8_t>(seconds), static_cast<uint8_t>(seconds >> 8),
                                     static_cast<uint8_t>(seconds >> 16), static_cast<uint8_t>(seconds >> 24)}));
        EXPECT_EQ(model.FormattedUpTime(), text);
        const auto parameter = model.Parameters().UpTime();
        EXPECT_EQ(parameter->Value, text);
        EXPECT_EQ(parameter->Name, "Endpoint.Parameter.Uptime");
        EXPECT_EQ(parameter->Group, "Endpoint");
        EXPECT_EQ(parameter->OrderGroup, 1100);
        EXPECT_EQ(parameter->OrderName, 0);
        EXPECT_EQ(parameter->ValueType, "string");
    }
    // The bytes give 0x0001604D, or 90189 seconds: one day, 1 hour, 3 minutes and 9 seconds. The
    // callback gets the total first and then the parts as plain numbers, so padding is left to it.
    const DeviceUptimeModel model(ReceivedParameter(0x2A, {0x4D, 0x60, 0x01, 0x00}));
    EXPECT_EQ(model.Format([](int64_t total, int64_t d, int64_t h, int64_t m, int64_t s) {
        return std::to_string(total) + "/" + std::to_string(d) + "/" + std::to_string(h) + "/" + std::to_string(m) +
               "/" + std::to_string(s);
    }),
              "90189/1/1/3/9");
    // Without an up time the text is not absent; asking for it throws.
    EXPECT_THROW(DeviceUptimeModel().FormattedUpTime(), InvalidOperationException);
}

TEST(DeviceTemperature, WholeDegreesCutTowardZero) {
    // The raw value is a signed 16-bit count of tenths, low byte first. FF 00 is 255 and gives 25.
    // F1 FF is -15 and gives -1, where rounding down would give -2. 00 80 is the lowest value,
    // -32768, and gives -3276.
    const std::pair<std::vector<uint8_t>, double> cases[] = {
        {{0xFF, 0x00}, 25}, {{0xF1, 0xFF}, -1}, {{0x00, 0x00}, 0}, {{0x09, 0x00}, 0}, {{0x00, 0x80}, -3276}};
    for (const auto& [bytes, celsius] : cases) {
        const DeviceTemperature model(ReceivedParameter(0x20, bytes));
        EXPECT_EQ(model.TemperatureC(), celsius);
    }
    const DeviceTemperature model(ReceivedParameter(0x20, {0xFF, 0x00}));
    const auto parameter = model.Parameters().EndpointTemperature();
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->Value, "25 \u00B0C");
    EXPECT_EQ(parameter->Name, "Endpoint.Parameter.Endpoint-Temperature");
    EXPECT_EQ(DeviceTemperature(ReceivedParameter(0x20, {0xF1, 0xFF})).Parameters().EndpointTemperature()->Value,
              "-1 \u00B0C");
    // With no temperature there is no parameter at all, so callers must check for null before
    // using it.
    EXPECT_EQ(DeviceTemperature().Parameters().EndpointTemperature(), nullptr);
    EXPECT_EQ(DeviceTemperature::ParameterFactory{}.EndpointTemperature(), nullptr);
}

TEST(BatteryModels, GiveTheBatteryLifeParameter) {
    const PrimaryBatteryVoltageModel voltage(ReceivedParameter(0x1E, {0x10, 0x0E}));
    EXPECT_EQ(voltage.Voltage, 3600);
    EXPECT_EQ(voltage.Parameters().Voltage()->Value, "3600");
    EXPECT_EQ(voltage.Parameters().Voltage()->Name, "Endpoint.Parameter.Battery-Life");
    // A missing voltage still gives a parameter, with an empty value, whereas a missing
    // temperature gives null.
    EXPECT_EQ(PrimaryBatteryVoltageModel().Parameters().Voltage()->Value, "");

    // The same key 0x1E is read here as four bytes, low byte first, so 1, 2, 3, 4 becomes
    // 0x04030201. The model class chosen decides how the value is understood.
    const BatteryConsumptionModel consumption(ReceivedParameter(0x1E, {1, 2, 3, 4}));
    EXPECT_EQ(consumption.ConsumptionRaw, 0x04030201u);
    const auto parameter = consumption.Parameters().Consumption();
    EXPECT_EQ(parameter->Value, "GOOD");
    EXPECT_EQ(parameter->ValueType, "battery-life");
}

TEST(Helpers, ParsesAtReplies) {
    // The echoed command, the blank line and the closing OK add no entry. The key loses its
    // leading sign and colon, and a quoted field loses its quotes but keeps the space inside.
    const auto cops = Helpers::ParseAtCommands("AT+COPS?\r\n+COPS: 0,0,\"Some Carrier\",7\r\n\r\nOK\r\n");
    ASSERT_EQ(cops.size(), 1u);
    EXPECT_EQ(cops.at("COPS"), (Fields{"0", "0", "Some Carrier", "7"}));
    EXPECT_TRUE(Helpers::ParseAtCommands("OK").empty());
    EXPECT_TRUE(Helpers::ParseAtCommands("").empty());
    // A leading # works like +, a bare line feed ends a line as well, and the space after a comma
    // is dropped.
    const auto rfsts = Helpers::ParseAtCommands("#RFSTS: \"310 410\", 1\n+CSQ: 20,99");
    EXPECT_EQ(rfsts.at("RFSTS"), (Fields{"310 410", "1"}));
    EXPECT_EQ(rfsts.at("CSQ"), (Fields{"20", "99"}));
    // A reply line without a colon is refused, and so is a second line with the same key, rather
    // than one overwriting the other.
    EXPECT_THROW(Helpers::ParseAtCommands("+CSQ 20,99"), FormatException);
    EXPECT_THROW(Helpers::ParseAtCommands("+CSQ: 1\r\n+CSQ: 2"), FormatException);
}

TEST(Helpers, TrimsSingleValueReplies) {
    // The outer blanks go first and the prefix up to the colon afterwards, so the space behind the
    // colon stays in the result. Callers that need the bare number must trim again.
    EXPECT_EQ(Helpers::TrimAtCommand("  +CGSN: 3569\r\n"), " 3569");
    EXPECT_EQ(Helpers::TrimAtCommand("\r\n 8901260 \r\n"), "8901260");
    // Without a colon there is no prefix to cut, so the text comes back whole, plus sign included.
    EXPECT_EQ(Helpers::TrimAtCommand("+NOCOLON"), "+NOCOLON");
}
