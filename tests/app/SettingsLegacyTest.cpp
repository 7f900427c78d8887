/*
 * Exercises the settings store, which is static and shared by the whole process: it loads the
 * settings file on first use, fills in the defaults, and writes in the background. The tests
 * therefore follow one pattern: put a file in place, touch the store to make it load, flush, and
 * look at the folder. Clear forgets what is in memory, so that the next use loads again. Several
 * tests are about files that cannot be used, which are moved aside and not lost.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/services/SettingsLegacy.hpp"
#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"
#include "settings/SettingsStore.hpp"
#include "support/core/DeepJson.hpp"

using namespace Varnok::Ostrel;
using HostServices::SettingsLegacy;
using Json = nlohmann::ordered_json;

namespace {

class SettingsLegacyTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        LocalFolderTest::SetUp();
        // The store outlives each test, so without this it would still hold the values of the one
        // before and never read this test's file.
        SettingsLegacy::Clear();
    }
    void TearDown() override {
        // A save may still be on its way. It has to finish before the base fixture takes the
        // folder down, and before the next test begins.
        Models::SettingsStore::Flush();
        SettingsLegacy::Clear();
        LocalFolderTest::TearDown();
    }

    // Flushes first, because a save only hands the text over; reading without that could find the
    // old file or none.
    Json SavedFile() {
        Models::SettingsStore::Flush();
        return Json::parse(ReadFile("settings.json"));
    }
    // Asking for the items is also what makes the store load its file, so several tests call this
    // for that effect as much as for the names.
    std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (const auto& [key, value] : SettingsLegacy::Items()) keys.push_back(key);
        return keys;
    }
};

// In alphabetical order, as the store lists its items.
const std::vector<std::string> DefaultKeysAndVersion{
    "auth_urls", "endpointConfigurations", "featureFlags", "fromDefaults", "new_auth_urls", "tenant_urls", "version"};

TEST_F(SettingsLegacyTest, WithoutAFileTheDefaultsAreLoadedAndWritten) {
    EXPECT_EQ(Keys(), DefaultKeysAndVersion);
    EXPECT_EQ(SettingsLegacy::GetString("version", std::nullopt), "2.3.4.5");
    EXPECT_EQ(SettingsLegacy::GetString("fromDefaults", std::nullopt), "true");
    const Json saved = SavedFile();
    EXPECT_EQ(saved["fromDefaults"], "true");
    EXPECT_EQ(saved["version"], "2.3.4.5");
    EXPECT_EQ(saved["featureFlags"].dump(),
              R"({"devMode":false,"expertMode":false,"editFeatureFlags":false,"irCommunicationsDevice":false,)"
              R"("scaledUnscaled420":false})");
    EXPECT_EQ(saved["endpointConfigurations"].dump(),
              R"([{"Key":"Germany","Value":{"RAT":"012","CatMBand":"80A","NBIoTBand":"80A"}},)"
              R"({"Key":"Greece","Value":{"RAT":"012","CatMBand":"80A","NBIoTBand":"80A"}}])");
    EXPECT_EQ(saved["tenant_urls"][4].dump(), R"({"name":"Local","url":"http://localhost:5001/api/v3/tenants"})");
    EXPECT_EQ(saved["auth_urls"][0].dump(),
              R"({"name":"Production","url":"https://cloud.varnok.com/token/v3/get-token"})");
    // The settings record cannot read this text: "fromDefaults" is a string here.
    EXPECT_TRUE(SettingsLegacy::defaultSettings().starts_with(R"({"featureFlags":{"devMode":false,)"));
}

TEST_F(SettingsLegacyTest, AFileKeepsItsValuesGainsTheMissingDefaultsAndIsNotRewritten) {
    const std::string text = R"({"comport":"/dev/ttyUSB0","featureFlags":{"devMode":true},"extra":null})";
    WriteFile("settings.json", text);
    // The two extra keys go in at their alphabetical places: "comport" at index 1, after
    // "auth_urls", and then "extra" at index 3, after "endpointConfigurations".
    std::vector<std::string> expected = DefaultKeysAndVersion;
    expected.insert(expected.begin() + 1, "comport");
    expected.insert(expected.begin() + 3, "extra");
    EXPECT_EQ(Keys(), expected);
    // A present key is never completed from the defaults, not even inside.
    EXPECT_EQ(SettingsLegacy::Get("featureFlags", std::nullopt)->dump(), R"({"devMode":true})");
    // A key that is present with null is not the same as an absent one: the given default is not
    // used.
    EXPECT_EQ(SettingsLegacy::Get("extra", Json("default")), std::nullopt);
    // Flushing first makes the comparison mean something: a write still waiting would otherwise go
    // unnoticed.
    Models::SettingsStore::Flush();
    EXPECT_EQ(ReadFile("settings.json"), text);
}

TEST_F(SettingsLegacyTest, AFileThatCannotBeUsedIsKeptAsideBeforeTheDefaultsReplaceIt) {
    // Three ways to be unusable: broken JSON, valid JSON that is not an object, and a value nested
    // too deeply.
    for (const std::string& text : {std::string("{not json"), std::string("[1,2]"),
                                    "{\"comport\":" + Varnok::Testing::DeepJsonValue() + ",\"after\":\"1\"}"}) {
        SettingsLegacy::Clear();
        // Also removes the copy kept aside in the round before, so that its name is free again and
        // each round finds its text under the first name.
        for (const auto& name : Files()) std::filesystem::remove(folder / name);
        WriteFile("settings.json", text);
        EXPECT_EQ(Keys(), DefaultKeysAndVersion);
        EXPECT_EQ(SavedFile()["fromDefaults"], "true");
        EXPECT_EQ(ReadFile("settings.json.unreadable"), text);
    }
    EXPECT_FALSE(diagnostics.empty());
}

// With nowhere to keep it, the file stays as it is under the defaults.
TEST_F(SettingsLegacyTest, AFileThatCannotBeKeptAsideIsNotReplaced) {
    // Takes every name a kept file could get: the plain one and then the numbers from 2 to
    // MostKeptAside.
    WriteFile("settings.json.unreadable", "first");
    for (int i = 2; i <= Models::SettingsStore::MostKeptAside; ++i)
        WriteFile("settings.json.unreadable." + std::to_string(i), std::to_string(i));
    WriteFile("settings.json", "{not json");
    EXPECT_EQ(Keys(), DefaultKeysAndVersion);
    Models::SettingsStore::Flush();
    EXPECT_EQ(ReadFile("settings.json"), "{not json");
    EXPECT_EQ(ReadFile("settings.json.unreadable"), "first");
    EXPECT_EQ(ReadFile("settings.json.unreadable.2"), "2");
    // The kept files, MostKeptAside of them, plus the settings file itself, so nothing was added
    // under yet another name.
    EXPECT_EQ(Files().size(), static_cast<std::size_t>(Models::SettingsStore::MostKeptAside) + 1);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics.back().find("are all taken"), std::string::npos) << diagnostics.back();
}

// Not read through a link of that name to a file anywhere else.
TEST_F(SettingsLegacyTest, ALinkedFileIsNotReadButKeptAside) {
    WriteFile("elsewhere.json", R"({"comport":"/dev/elsewhere"})");
    std::filesystem::create_symlink(folder / "elsewhere.json", folder / "settings.json");
    EXPECT_EQ(Keys(), DefaultKeysAndVersion);
    EXPECT_EQ(SavedFile()["fromDefaults"], "true");
    // The link itself was moved aside. The file it points to is unchanged, so the defaults were
    // not written through it either.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json.unreadable"));
    EXPECT_EQ(ReadFile("elsewhere.json"), R"({"comport":"/dev/elsewhere"})");
}

TEST_F(SettingsLegacyTest, TextsRemovalsAndClear) {
    // A string comes back without quotes and other values as their JSON text. Null gives no text
    // even though a fallback is passed; only the absent key gets the fallback.
    WriteFile("settings.json", R"({"n":5,"s":"five","o":{"a":1},"none":null})");
    struct Case {
        const char* key;
        std::optional<std::string> text;
    } cases[] = {{"n", "5"}, {"s", "five"}, {"o", R"({"a":1})"}, {"none", std::nullopt}, {"absent", "fallback"}};
    for (const auto& c : cases) EXPECT_EQ(SettingsLegacy::GetString(c.key, "fallback"), c.text) << c.key;

    EXPECT_EQ(SettingsLegacy::Remove("absent"), std::nullopt);
    EXPECT_EQ(SettingsLegacy::RemoveString("o"), R"({"a":1})");
    EXPECT_EQ(SettingsLegacy::RemoveString("none"), std::nullopt);
    EXPECT_EQ(SettingsLegacy::GetString("o", "gone"), "gone");

    // Clear drops what was not saved; the next use reads the file again.
    SettingsLegacy::AddOrUpdate("s", Json("changed"));
    SettingsLegacy::Clear();
    EXPECT_EQ(SettingsLegacy::GetString("s", std::nullopt), "five");
    // The removal of "o" had not been saved either, so it is undone along with the changed value.
    EXPECT_EQ(SettingsLegacy::GetString("o", std::nullopt), R"({"a":1})");
}

TEST_F(SettingsLegacyTest, TheDownloadFolderIsStoredAndSaved) {
    // Saves by itself, as the check of the file below only flushes. The folder's name is the last
    // part of its path.
    SettingsLegacy::SaveDownloadsFolder("/home/tech/Exports", "/home/tech/Exports");
    EXPECT_EQ(SettingsLegacy::DownloadsFolderToken(), "/home/tech/Exports");
    EXPECT_EQ(SettingsLegacy::DownloadsFolderName(), "Exports");
    const Json saved = SavedFile();
    EXPECT_EQ(saved["downloadFolderPath"], "/home/tech/Exports");
    EXPECT_EQ(saved["downloadFolderName"], "Exports");
}

TEST_F(SettingsLegacyTest, SavesOneAfterAnotherLeaveTheLastWholeFile) {
    // Fifty saves in quick succession may overtake one another's writing, but the file must end up
    // with the last value, 49, and no temporary file may remain beside it.
    for (int i = 0; i < 50; ++i) {
        SettingsLegacy::AddOrUpdate("counter", Json(i));
        SettingsLegacy::Save();
    }
    EXPECT_EQ(SavedFile()["counter"], 49);
    for (const auto& name : Files()) EXPECT_TRUE(name == "settings.json") << name;
}

TEST_F(SettingsLegacyTest, CommSettingsFromTheStoresOwnNames) {
    using Varnok::Communication::Serial::Parity;
    using Varnok::Communication::Serial::StopBits;
    // Only the port is given, so the other four values are the ones used when their keys are
    // absent.
    WriteFile("settings.json", R"({"comport":"/dev/ttyS3"})");
    auto config = SettingsLegacy::GetCommSettings();
    EXPECT_EQ(config.PortName, "/dev/ttyS3");
    EXPECT_EQ(config.BaudRate, 9600);
    EXPECT_EQ(config.Parity, Parity::None);
    EXPECT_EQ(config.DataBits, 8);
    EXPECT_EQ(config.StopBits, StopBits::One);

    // The values may be texts or numbers, and spaces around a number are ignored.
    SettingsLegacy::AddOrUpdate("com-baud", Json(" 19200 "));
    SettingsLegacy::AddOrUpdate("com-parity", Json("2"));
    SettingsLegacy::AddOrUpdate("com-databits", Json(7));
    SettingsLegacy::AddOrUpdate("com-stopbits", Json("2"));
    config = SettingsLegacy::GetCommSettings();
    EXPECT_EQ(config.BaudRate, 19200);
    EXPECT_EQ(config.Parity, Parity::Even);
    EXPECT_EQ(config.DataBits, 7);
    EXPECT_EQ(config.StopBits, StopBits::Two);

    // Text that is not a whole number is an error and does not fall back to 9600. The second one
    // has two letters O in place of zeros.
    for (const char* bad : {"fast", "96OO", "", "1.5"}) {
        SettingsLegacy::AddOrUpdate("com-baud", Json(bad));
        EXPECT_THROW(SettingsLegacy::GetCommSettings(), Varnok::FormatException) << bad;
    }
    // This stores the key with no value, which is an error too; only an absent key gives 9600.
    SettingsLegacy::AddOrUpdate("com-baud", std::nullopt);
    EXPECT_THROW(SettingsLegacy::GetCommSettings(), Varnok::FormatException);
}

TEST_F(SettingsLegacyTest, CommSettingsWithoutAPortIsTheCodedError) {
    // Caught by hand because the code and message inside the exception are checked, which
    // EXPECT_THROW would not allow. The defaults loaded here contain no port.
    try {
        SettingsLegacy::GetCommSettings();
        FAIL() << "no error";
    } catch (const Domain::Communication::ForwardErrorException& e) {
        EXPECT_EQ(e.Error.Code, "DI-113");
        EXPECT_EQ(e.Error.Message, "The IR COM Port has not been configured");
    }
}

}  // namespace
