/*
 * Pins down how SettingsModel is written to JSON, read back and reached by member name. Filled()
 * supplies a record with every member set; the tests write it with Json(), read it with FromJson()
 * and compare whole records, so a member lost or wrongly kept shows as an inequality. The version
 * comes from a process-wide source that the fixture installs before each of its tests and removes
 * afterwards. The later tests, which check nothing that depends on the version, do without the
 * fixture and cover the nested records and the property table.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/SettingsModel.hpp"
#include "core/Exceptions.hpp"

using Varnok::Ostrel::Models::SettingsModel;
using Json = nlohmann::ordered_json;

namespace {

class SettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is static, not part of a record, so it has to be set again for each test: one
        // test replaces it and would otherwise change the version seen by the next.
        SettingsModel::SetPackageVersionSource([] { return SettingsModel::PackageVersion{1, 4, 22, 0}; });
    }
    void TearDown() override { SettingsModel::SetPackageVersionSource(nullptr); }

    // Returns the top-level names in the order they stand in the text. This relies on Json being
    // ordered_json; plain nlohmann::json sorts its keys and would hide a change of order.
    static std::vector<std::string> MemberNames(const std::string& text) {
        std::vector<std::string> names;
        const auto json = Json::parse(text);
        for (const auto& item : json.items()) names.push_back(item.key());
        return names;
    }
};

// Every member set, the in-memory ones included.
SettingsModel Filled() {
    SettingsModel m;
    m.Env = SettingsModel::TextMap{{"PATH", "/bin"}};
    m.auth_provider = "provider";
    // The second endpoint has no url, so the tests also cover an absent value inside a list: it is
    // written as null, not left out.
    m.auth_urls = std::vector<SettingsModel::SettingsEndpoint>{{"Production", "https://prod.example/api/v3"},
                                                               {"Local", std::nullopt}};
    m.comport = "/dev/ttyUSB0";
    m.comportDescr = "IR head";
    m.comportEnabled = true;
    m.comBaud = "9600";
    m.comParity = "0";
    m.comDataBits = "8";
    m.comStopBits = "1";
    m.vorRfComport = "/dev/ttyUSB1";
    m.vorRfComportDescr = "Vor radio";
    m.vorRfComportEnabled = false;
    m.vorRfComBaud = "115200";
    m.vorRfComParity = "2";
    m.vorRfComDataBits = "7";
    m.vorRfComStopBits = "2";
    m.zelRfComport = "/dev/ttyACM0";
    m.zelRfComportDescr = "Zel radio \xC3\xA9";
    m.zelRfComportEnabled = true;
    m.zelRfComBaud = "57600";
    m.zelRfComParity = "1";
    m.zelRfComDataBits = "8";
    m.zelRfComStopBits = "3";
    m.downloadFolderToken = "token-1";
    m.downloadFolderPath = "C:\\Users\\tech\\Downloads";
    m.downloadFolderName = "Downloads";
    // The switches are positional: devMode, editFeatureFlags, endpointClearAlarms, expertMode,
    // testNotifications. Alternating values make a swap of two neighbours visible in the JSON.
    m.featureFlags = SettingsModel::SettingsFeatureFlags{true, false, true, false, true};
    m.fromDefaults = true;
    m.loggingEnabled = true;
    m.new_auth_urls = std::vector<SettingsModel::SettingsEndpoint>{{"New", "https://new.example"}};
    return m;
}

}  // namespace

TEST_F(SettingsModelTest, JsonFormHasExactlyTheStoredMembersInOrder) {
    const auto text = Filled().Json();
    EXPECT_EQ(
        MemberNames(text),
        (std::vector<std::string>{"auth_urls", "comport", "comportDescr", "vorRfComport", "vorRfComportDescr",
                                  "zelRfComport", "zelRfComportDescr", "downloadFolderToken", "downloadFolderPath",
                                  "downloadFolderName", "featureFlags", "fromDefaults", "loggingEnabled", "version"}));
    const auto json = Json::parse(text);
    // dump() without arguments gives compact text, so these comparisons check content and member
    // order but not the indentation of the written form.
    EXPECT_EQ(json["auth_urls"].dump(),
              R"([{"name":"Production","url":"https://prod.example/api/v3"},{"name":"Local","url":null}])");
    EXPECT_EQ(json["featureFlags"].dump(),
              R"({"devMode":true,"editFeatureFlags":false,"endpointClearAlarms":true,"expertMode":false,)"
              R"("testNotifications":true})");
    EXPECT_EQ(json["zelRfComportDescr"], "Zel radio \xC3\xA9");
    EXPECT_EQ(json["version"], "1.4.22.0");
    // Indented, one member to a line.
    EXPECT_NE(text.find("\n  \"comport\": \"/dev/ttyUSB0\",\n"), std::string::npos);
}

TEST_F(SettingsModelTest, EmptyRecordWritesNullsAndFalse) {
    // Unset optional members are still written, as null. fromDefaults and loggingEnabled are plain
    // booleans with no absent state, so they come out as false.
    EXPECT_EQ(Json::parse(SettingsModel().Json()).dump(),
              R"({"auth_urls":null,"comport":null,"comportDescr":null,"vorRfComport":null,"vorRfComportDescr":null,)"
              R"("zelRfComport":null,"zelRfComportDescr":null,"downloadFolderToken":null,"downloadFolderPath":null,)"
              R"("downloadFolderName":null,"featureFlags":null,"fromDefaults":false,"loggingEnabled":false,)"
              R"("version":"1.4.22.0"})");
}

TEST_F(SettingsModelTest, VersionIsReadAfreshAndDefaultsToZeros) {
    // The record exists before the source changes, so a version captured at construction would
    // fail here. Each call asks the current source, and with none set the four parts are zeros.
    SettingsModel m;
    SettingsModel::SetPackageVersionSource([] { return SettingsModel::PackageVersion{2, 0, 1, 9}; });
    EXPECT_EQ(m.version(), "2.0.1.9");
    SettingsModel::SetPackageVersionSource(nullptr);
    EXPECT_EQ(m.version(), "0.0.0.0");
}

TEST_F(SettingsModelTest, RoundTripKeepsStoredMembersAndDropsMemoryOnes) {
    const auto back = SettingsModel::FromJson(Filled().Json());
    // The expected record starts full and loses just the members that are not stored. A new
    // in-memory member set in Filled() must be reset here too, or the comparison fails.
    SettingsModel expected = Filled();
    expected.Env.reset();
    expected.auth_provider.reset();
    expected.new_auth_urls.reset();
    for (auto* enabled : {&expected.comportEnabled, &expected.vorRfComportEnabled, &expected.zelRfComportEnabled}) {
        enabled->reset();
    }
    for (auto* line :
         {&expected.comBaud, &expected.comParity, &expected.comDataBits, &expected.comStopBits, &expected.vorRfComBaud,
          &expected.vorRfComParity, &expected.vorRfComDataBits, &expected.vorRfComStopBits, &expected.zelRfComBaud,
          &expected.zelRfComParity, &expected.zelRfComDataBits, &expected.zelRfComStopBits}) {
        line->reset();
    }
    EXPECT_EQ(back, expected);
}

TEST_F(SettingsModelTest, ReadingIgnoresOtherNamesVersionAndMemoryMembers) {
    // Names match by exact case, so "Comport" does not fill comport. comBaud and Env are spelled
    // correctly but are kept in memory only, and reading skips them without an error.
    const auto m = SettingsModel::FromJson(
        R"({"Comport":"COM9","comBaud":"4800","Env":{"A":"b"},"version":"9.9.9.9","extra":[1,2],)"
        R"("downloadFolderName":"Logs","fromDefaults":true})");
    EXPECT_FALSE(m.comport.has_value());
    EXPECT_FALSE(m.comBaud.has_value());
    EXPECT_FALSE(m.Env.has_value());
    EXPECT_EQ(m.downloadFolderName, "Logs");
    EXPECT_TRUE(m.fromDefaults);
    EXPECT_EQ(Json::parse(m.Json())["version"], "1.4.22.0");

    // An empty object leaves everything unset, "featureFlags" included.
    EXPECT_EQ(SettingsModel::FromJson("{}"), SettingsModel());
    const auto withNulls = SettingsModel::FromJson(R"({"comport":null,"auth_urls":null,"featureFlags":null})");
    EXPECT_EQ(withNulls, SettingsModel());
    // Missing switches are false.
    EXPECT_EQ(SettingsModel::FromJson(R"({"featureFlags":{"expertMode":true}})").featureFlags,
              (SettingsModel::SettingsFeatureFlags{false, false, false, true, false}));
}

TEST_F(SettingsModelTest, ReadingFailsOnWrongTypesAndNonObjects) {
    // Nothing is converted: a number or a boolean is not taken as text, nor "true" as a boolean.
    // Null is refused for fromDefaults, which cannot be absent, though it is accepted for comport.
    // The last entries are broken JSON: empty text, a trailing comma, a comment, and a byte that
    // is not valid UTF-8.
    for (const char* text : {
             R"({"comport":5})",
             R"({"comport":true})",
             R"({"fromDefaults":null})",
             R"({"loggingEnabled":"true"})",
             R"({"auth_urls":{"name":"x"}})",
             R"({"auth_urls":"none"})",
             R"({"auth_urls":[1]})",
             R"({"auth_urls":[{"name":7,"url":"u"}]})",
             R"({"featureFlags":[]})",
             R"({"featureFlags":{"devMode":"yes"}})",
             R"({"featureFlags":{"devMode":null}})",
             "null",
             "[]",
             "\"text\"",
             "",
             "{\"comport\":\"COM1\",}",
             "{/* c */}",
             "{\"comport\":\"\xFF\"}",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(SettingsModel::FromJson(text), Varnok::FormatException);
    }
}

TEST(SettingsNestedRecordsTest, FeatureFlagsAndEndpointConfig) {
    // For a nested record null means absent and gives an empty optional, while the same text for
    // the whole SettingsModel throws.
    EXPECT_FALSE(SettingsModel::SettingsFeatureFlags::FromJson("null").has_value());
    EXPECT_EQ(SettingsModel::SettingsFeatureFlags::FromJson(R"({"devMode":true,"other":1})"),
              (SettingsModel::SettingsFeatureFlags{true, false, false, false, false}));
    EXPECT_THROW(SettingsModel::SettingsFeatureFlags::FromJson(R"({"devMode":"true"})"), Varnok::FormatException);
    EXPECT_THROW(SettingsModel::SettingsFeatureFlags::FromJson("[true]"), Varnok::FormatException);

    // The constructor takes the region code and region first, then RAT and the two bands, whereas
    // the JSON starts with RAT. All five are texts, so a mix-up of arguments would compile.
    const SettingsModel::SettingsEndpointConfig config("US", "United States", "CatM", "2,4,12", std::nullopt);
    EXPECT_EQ(config.RegionCode, "US");
    EXPECT_EQ(config.RAT, "CatM");
    EXPECT_EQ(Json::parse(config.Json()).dump(),
              R"({"RAT":"CatM","CatMBand":"2,4,12","NBIoTBand":null,"RegionCode":"US","Region":"United States"})");
    EXPECT_EQ(SettingsModel::SettingsEndpointConfig::FromJson(config.Json()), config);
    EXPECT_FALSE(SettingsModel::SettingsEndpointConfig::FromJson("null").has_value());
    EXPECT_THROW(SettingsModel::SettingsEndpointConfig::FromJson(R"({"RAT":1})"), Varnok::FormatException);
}

TEST(SettingsPropertiesTest, ListsTheSettableMembersByExactName) {
    const auto properties = SettingsModel().Properties();
    // Three ports with seven members each make 21; Env, auth_provider, auth_urls, new_auth_urls,
    // three download folder members, featureFlags and two plain booleans make the other 10. Adding
    // a settable member changes this count.
    EXPECT_EQ(properties.size(), 31u);
    for (const char* name :
         {"Env", "auth_provider", "comBaud", "zelRfComStopBits", "featureFlags", "fromDefaults", "new_auth_urls"}) {
        EXPECT_TRUE(properties.contains(name)) << name;
    }
    // version is computed and cannot be set, so it is not listed, and neither are methods or names
    // in another case.
    for (const char* name : {"version", "Json", "Properties", "comPort", "Comport"}) {
        EXPECT_FALSE(properties.contains(name)) << name;
    }
}

TEST(SettingsPropertiesTest, SetClearAndTypeChecks) {
    SettingsModel m = Filled();
    // The table is kept in a local because the references below point into it. Its entries are not
    // bound to a record: each call names the record to change.
    const auto properties = m.Properties();
    const auto& comport = properties.at("comport");
    const auto& fromDefaults = properties.at("fromDefaults");
    const auto& enabled = properties.at("vorRfComportEnabled");

    comport.SetText(m, "/dev/ttyS1");
    EXPECT_EQ(m.comport, "/dev/ttyS1");
    EXPECT_THROW(comport.SetBoolean(m, true), Varnok::ArgumentException);
    EXPECT_THROW(fromDefaults.SetText(m, "true"), Varnok::ArgumentException);
    // A list member has no text form to set, so even valid JSON for an empty list is refused.
    EXPECT_THROW(properties.at("auth_urls").SetText(m, "[]"), Varnok::ArgumentException);
    EXPECT_EQ(m.fromDefaults, true);

    enabled.SetBoolean(m, true);
    EXPECT_EQ(m.vorRfComportEnabled, true);

    // Clearing makes members absent; plain booleans become false.
    for (const char* name : {"comport", "fromDefaults", "vorRfComportEnabled", "auth_urls", "featureFlags", "Env"}) {
        properties.at(name).Clear(m);
    }
    // An optional converts to whether it holds a value, not to the value itself, so this checks
    // that vorRfComportEnabled is absent and not merely false.
    EXPECT_FALSE(m.comport || m.vorRfComportEnabled || m.auth_urls || m.featureFlags || m.Env);
    EXPECT_FALSE(m.fromDefaults);
    EXPECT_TRUE(m.loggingEnabled);
}

TEST(SettingsPropertiesTest, IndexerReadsAndWritesByName) {
    SettingsModel m = Filled();
    EXPECT_EQ(m.Item("comBaud"), "9600");
    // Booleans read as "True" and "False" with a capital, unlike the lower-case words in the JSON.
    EXPECT_EQ(m.Item("loggingEnabled"), "True");
    EXPECT_EQ(m.Item("vorRfComportEnabled"), "False");
    // auth_urls is set here, yet it reads as empty because it has no text form. An unknown name
    // and an unset member read the same way, so an empty result does not tell the three apart.
    EXPECT_FALSE(m.Item("auth_urls").has_value());
    EXPECT_FALSE(m.Item("nothing").has_value());
    EXPECT_FALSE(SettingsModel().Item("comport").has_value());

    m.SetItem("zelRfComBaud", "38400");
    EXPECT_EQ(m.zelRfComBaud, "38400");
    // Writing is stricter than reading: an unknown name throws instead of being passed over. A
    // known name of the wrong type, such as loggingEnabled, gives ArgumentException instead, and
    // its value stays as it was.
    EXPECT_THROW(m.SetItem("ZelRfComBaud", "1"), Varnok::KeyNotFoundException);
    EXPECT_THROW(m.SetItem("version", "1"), Varnok::KeyNotFoundException);
    EXPECT_THROW(m.SetItem("loggingEnabled", "False"), Varnok::ArgumentException);
    EXPECT_TRUE(m.loggingEnabled);
}
