// JSON text the front end passes inside a call's arguments: bad JSON is refused
// in this system's words, naming the text and where it fails, never with the
// parser's own text; a text nested far deeper than any answer, or holding a
// number no double holds, is refused the same way, never a crash of the host.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "HostedModules.hpp"
#include "app/modules/QuickReadModule.hpp"
#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "support/core/DeepJson.hpp"

using namespace Varnok::Ostrel;

namespace {

class JsonTextArguments : public Testing::HostedModulesTest {
protected:
    void SetUp() override {
        Testing::HostedModulesTest::SetUp();
        HostServices::Settings::Values()->comport = "/dev/ostrel-none";
    }
};

// A deep value, then a member after it.
std::string Deep(const std::string& member) {
    return "{\"" + member + "\":" + Varnok::Testing::DeepJsonValue() + ",\"After\":1}";
}

struct Method {
    const char* module;
    const char* method;
    const char* code;
    // What the rejection says before the text's name.
    const char* prefix;
    // The name the rejection gives the text.
    const char* subject;
    // A member of the method's JSON object, for a value that goes wrong inside it.
    const char* member;
};

// Every method that reads a JSON text of the front end.
const Method Methods[] = {
    {"SettingsModule", "updateSettings", "EUNSPECIFIED", "", "The settings text", "comport"},
    {"SettingsModule", "updateFeatureFlags", "EUNSPECIFIED", "", "The feature switches text", "devMode"},
    {"IrCommunicationDeviceModule", "writeConfiguration", "DI-103",
     "Unknown Error Encountered: ", "The configuration text", "RAT"},
    {"ProgrammingModule", "getBillingUnitsValues", "EUNSPECIFIED", "", "The property request text", "MeterSize"},
    {"ProgrammingModule", "getMeter420Properties", "EUNSPECIFIED", "", "The property request text", "MeterSize"},
    {"ProgrammingModule", "getMeterPulsesProperties", "EUNSPECIFIED", "", "The property request text", "MeterSize"},
    {"ProgrammingModule", "getMeterPulseWidthProperties", "EUNSPECIFIED", "", "The property request text", "MeterSize"},
    {"ProgrammingModule", "getMeterPulseWidthMax", "EUNSPECIFIED", "", "The property request text", "MeterSize"},
    {"QuickReadModule", "quickReadDetails", "EUNSPECIFIED", "", "The details request text", "SerialNumber"},
    {"ReactConnector", "extractData", "EUNSPECIFIED", "", "The data-log parameters text", "interval"},
};

struct Fault {
    const char* name;
    // The argument list, given a member of the method's object.
    std::function<nlohmann::ordered_json(const std::string& member)> args;
    // What follows the text's name.
    std::string said;
    // The connector takes a blank or missing text for its default.
    bool blankIsDefault = false;
};

TEST_F(JsonTextArguments, BadJsonIsRefusedNamingTheTextAndWhereItFails) {
    using J = Json;
    const std::vector<Fault> faults = {
        {"a bad token on the second line", [](const std::string& m) { return J::array({"{\"" + m + "\":1,\n  x}"}); },
         " is not valid JSON at line 2, column 3."},
        // A column counts characters, not the bytes of UTF-8.
        {"a bad token after a two-byte character", [](const std::string&) { return J::array({"{\"\xC3\xBC\":x}"}); },
         " is not valid JSON at line 1, column 6."},
        {"a text cut short", [](const std::string& m) { return J::array({"{\"" + m + "\":"}); },
         " is not valid JSON: it ends at line 1, column ?, before its value does."},
        {"an empty text", [](const std::string&) { return J::array({""}); }, " is empty.", true},
        {"a blank text", [](const std::string&) { return J::array({" \n\t"}); }, " is empty.", true},
        {"no argument", [](const std::string&) { return J::array(); }, " is missing.", true},
        {"a null argument", [](const std::string&) { return J::array({nullptr}); }, " is missing.", true},
        {"a text beyond the depth", [](const std::string& m) { return J::array({Deep(m)}); },
         " is not valid JSON: the JSON text nests deeper than 512 levels."},
        {"a number beyond a double", [](const std::string& m) { return J::array({"{\"" + m + "\":-1e999}"}); },
         " is not valid JSON: a number is beyond the range of a double."},
    };
    for (const auto& method : Methods) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(method.module) + "." + method.method + ", " + fault.name);
            const bool connector = std::string(method.module) == "ReactConnector";
            if (connector && fault.blankIsDefault) continue;
            const auto args = fault.args(method.member);
            std::string said = fault.said;
            if (const auto at = said.find('?'); at != std::string::npos) {
                // The column just past the text's end.
                said.replace(at, 1, std::to_string(args[0].get<std::string>().size() + 1));
            }
            Call(method.module, method.method, args);
            const auto answer = Answer();
            EXPECT_EQ(answer["type"], "reject");
            EXPECT_EQ(answer["code"], method.code);
            EXPECT_EQ(answer["message"], std::string(method.prefix) + method.subject + said);
        }
    }
}

// Comments are skipped in the connector's text, and a fault behind one is shown where it is in the text given.
TEST_F(JsonTextArguments, AFaultBehindACommentIsShownWhereItIsInTheTextGiven) {
    Call("ReactConnector", "extractData", Json::array({"/* a\n b */ {\"interval\": x}"}));
    const auto answer = Answer();
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer["message"], "The data-log parameters text is not valid JSON at line 2, column 20.");
}

// The radio's data extraction needs a running listener before it reads its
// text, so its reader is tried on its own.
TEST_F(JsonTextArguments, TheDataExtractionRequestIsRefusedTheSameWay) {
    const struct {
        std::optional<std::string> text;
        const char* message;
    } cases[] = {
        {std::nullopt, "The data extraction request text is missing."},
        {"{\"Days\":\n\n  7,,}", "The data extraction request text is not valid JSON at line 3, column 5."},
        {"[",
         "The data extraction request text is not valid JSON: it ends at line 1, column 2, before its value does."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)Modules::QuickReadModule::DataExtractionParameters::Read(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Varnok::FormatException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
