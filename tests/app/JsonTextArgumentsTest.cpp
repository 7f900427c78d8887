// JSON text the front end passes inside a call's arguments: a text nested
// far deeper than any answer, or holding a number no double holds, is each
// method's own refusal of bad JSON, never a crash of the host.
#include <gtest/gtest.h>

#include <string>

#include "HostedModules.hpp"
#include "app/services/Settings.hpp"
#include "support/core/DeepJson.hpp"

using namespace Varnok::Ostrel;

namespace {

class JsonTextArguments : public Testing::HostedModulesTest {};

// A deep value, then a member after it.
std::string Deep(const std::string& member) {
    return "{\"" + member + "\":" + Varnok::Testing::DeepJsonValue() + ",\"After\":1}";
}

TEST_F(JsonTextArguments, ATextBeyondTheLimitsIsTheMethodsRefusalOfBadJson) {
    HostServices::Settings::Values()->comport = "/dev/ostrel-none";
    const std::string deep = "parse error: the JSON text nests deeper than 512 levels";
    const std::string settings = "The settings text is not valid JSON: [json.exception.parse_error.101] " + deep;
    const std::string document = "The JSON text is not valid: [json.exception.parse_error.101] " + deep;
    const struct {
        const char* module;
        const char* method;
        std::string text;
        const char* code;
        std::string message;
    } cases[] = {
        {"IrCommunicationDeviceModule", "writeConfiguration", Deep("RAT"), "DI-103",
         "Unknown Error Encountered: " + settings},
        {"SettingsModule", "updateSettings", Deep("comport"), "EUNSPECIFIED", settings},
        {"SettingsModule", "updateFeatureFlags", Deep("devMode"), "EUNSPECIFIED", settings},
        {"ProgrammingModule", "getBillingUnitsValues", Deep("MeterSize"), "EUNSPECIFIED",
         "[json.exception.parse_error.101] " + deep},
        {"QuickReadModule", "quickReadDetails", Deep("SerialNumber"), "EUNSPECIFIED", document},
        {"ReactConnector", "extractData", Deep("interval"), "EUNSPECIFIED", document},
        // A number beyond a double is bad JSON too, not a failure of another kind.
        {"QuickReadModule", "quickReadDetails", R"({"SerialNumber":1e400})", "EUNSPECIFIED",
         "The JSON text is not valid: [json.exception.parse_error.101] parse error: a number is beyond the range of a "
         "double"},
        {"IrCommunicationDeviceModule", "writeConfiguration", R"({"RAT":"CatM","CatMBand":-1e999})", "DI-103",
         "Unknown Error Encountered: The settings text is not valid JSON: [json.exception.parse_error.101] parse "
         "error: a number is beyond the range of a double"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + "." + c.method);
        Call(c.module, c.method, Json::array({c.text}));
        const auto answer = Answer();
        EXPECT_EQ(answer["type"], "reject");
        EXPECT_EQ(answer["code"], c.code);
        EXPECT_EQ(answer["message"], c.message);
    }
}

}  // namespace
