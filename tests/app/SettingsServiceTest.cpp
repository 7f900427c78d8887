/*
 * Drives the settings module through promises and compares three things: the answer, the values
 * then in use, and settings.json on disk. The helpers expect each promise to be settled exactly
 * once by the time the module method returns. Settings and SettingsStore are reached through
 * static calls, so the tests can look at the state behind the module directly. Where a test
 * replaces settings.json by hand after values were loaded, the order matters: flush first so that
 * no pending save lands on top, then refresh so that the new text is read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "AppFixture.hpp"
#include "app/modules/SettingsModule.hpp"

using namespace Varnok::Ostrel;
using HostServices::Settings;
using Json = nlohmann::ordered_json;

namespace {

class SettingsServiceTest : public Testing::LocalFolderTest {
protected:
    // Takes a member pointer so that one helper serves both GetSettings and RefreshSettings. The
    // outcome is a local, so the promise has to be settled before the method returns. A rejection
    // comes back as a null Json.
    Json Call(void (Modules::SettingsModule::*method)(Modules::ReactPromise&)) {
        Testing::Outcome outcome;
        (module.*method)(*outcome.Promise());
        EXPECT_EQ(outcome.settles, 1);
        return outcome.resolved ? Json::parse(*outcome.resolved) : Json();
    }
    // Each outcome sits behind its own unique_ptr, so a returned reference stays valid while later
    // updates make the vector grow. Tests rely on this when they hold one result and call Update
    // again. With flags set, the same text goes to UpdateFeatureFlags instead.
    Testing::Outcome& Update(const std::optional<std::string>& json, bool flags = false) {
        outcomes.emplace_back(std::make_unique<Testing::Outcome>());
        auto& outcome = *outcomes.back();
        if (flags) {
            module.UpdateFeatureFlags(json, *outcome.Promise());
        } else {
            module.UpdateSettings(json, *outcome.Promise());
        }
        EXPECT_EQ(outcome.settles, 1);
        return outcome;
    }
    // The flush comes before the read so that a save still pending, such as the defaults written
    // after a first read, is in the file when it is parsed.
    Json Stored() {
        Models::SettingsStore::Flush();
        return Json::parse(ReadFile("settings.json"));
    }

    Modules::SettingsModule module;
    std::vector<std::unique_ptr<Testing::Outcome>> outcomes;
};

TEST_F(SettingsServiceTest, FirstUseWithoutAFileGivesTheDefaultsAndWritesThem) {
    const auto answer = Call(&Modules::SettingsModule::GetSettings);
    std::vector<std::string> names;
    for (const auto& item : answer.items()) names.push_back(item.key());
    // ordered_json iterates in the order of the text, so this pins the order of the members as
    // well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"auth_urls", "comport", "comportDescr", "vorRfComport",
                                               "vorRfComportDescr", "zelRfComport", "zelRfComportDescr",
                                               "downloadFolderToken", "downloadFolderPath", "downloadFolderName",
                                               "featureFlags", "fromDefaults", "loggingEnabled", "version"}));
    std::vector<std::string> environments;
    for (const auto& e : answer["auth_urls"]) environments.push_back(e["name"]);
    EXPECT_EQ(environments, (std::vector<std::string>{"Production", "Canada", "Staging", "UAT", "Local"}));
    EXPECT_EQ(
        answer["featureFlags"].dump(),
        R"({"devMode":false,"editFeatureFlags":false,"endpointClearAlarms":false,"expertMode":false,"testNotifications":false})");
    EXPECT_EQ(answer["version"], "2.3.4.5");
    // The defaults are stored with fromDefaults already false, so a later load does not take the
    // file for fresh defaults.
    EXPECT_EQ(Stored()["fromDefaults"], false);
    EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsServiceTest, ALoadedFileKeepsItsMembersButNotItsEnvironmentsOrVersion) {
    // Each member tests one rule of loading: version and auth_urls are overruled by the host,
    // "Comport" differs from comport in case and must not replace it, and "extra" is unknown and
    // is gone after the save.
    WriteFile(
        "settings.json",
        R"({"comport":"/dev/ttyUSB0","fromDefaults":true,"version":"9.9","auth_urls":[],"Comport":"x","extra":1})");
    const auto answer = Call(&Modules::SettingsModule::GetSettings);
    EXPECT_EQ(answer["comport"], "/dev/ttyUSB0");
    EXPECT_EQ(answer["fromDefaults"], false);
    EXPECT_EQ(answer["version"], "2.3.4.5");
    EXPECT_EQ(answer["auth_urls"].size(), 5u);
    // A set of flags missing from an existing file stays null. The set with every flag false
    // appears only when there is no file at all.
    EXPECT_TRUE(answer["featureFlags"].is_null());
    const auto stored = Stored();
    EXPECT_FALSE(stored.contains("extra"));
    EXPECT_EQ(stored["comport"], "/dev/ttyUSB0");
}

TEST_F(SettingsServiceTest, AnUnusableFileIsKeptAsideNotOverwritten) {
    // Three ways to be unusable: a member of the wrong type, JSON that is cut off, and valid JSON
    // that is not an object.
    for (const char* text : {R"({"comport": 5})", "{\"comport\": \"a\",", "null"}) {
        SCOPED_TRACE(text);
        WriteFile("settings.json", text);
        // Makes the store read the text just written; otherwise the second and third rounds would
        // still see the values loaded in the first.
        Settings::Refresh();
        const auto answer = Call(&Modules::SettingsModule::GetSettings);
        EXPECT_TRUE(answer["comport"].is_null());
        Models::SettingsStore::Flush();
        EXPECT_EQ(ReadFile("settings.json.unreadable"), text);
        EXPECT_EQ(Stored()["comport"], nullptr);
        // Frees the plain name for the next round. While it is taken, a further file would need a
        // numbered name, and the check above would read the copy from an earlier round.
        std::filesystem::remove(folder / "settings.json.unreadable");
    }
    std::lock_guard lock(mutex);
    // One diagnostic for each of the three texts. The assertion stops the test before indexing if
    // there are none.
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_NE(diagnostics[0].find("kept as"), std::string::npos);
}

// With nowhere to keep it, the file stays as it is under the defaults.
TEST_F(SettingsServiceTest, AnUnusableFileThatCannotBeKeptAsideIsNotReplaced) {
    WriteFile("settings.json.unreadable", "first");
    // Numbering starts at 2 because the plain name counts as the first place. If MostKeptAside
    // were 3, the places would be .unreadable, .unreadable.2 and .unreadable.3.
    for (int i = 2; i <= Models::SettingsStore::MostKeptAside; ++i)
        WriteFile("settings.json.unreadable." + std::to_string(i), std::to_string(i));
    WriteFile("settings.json", "null");
    Settings::Refresh();
    EXPECT_TRUE(Call(&Modules::SettingsModule::GetSettings)["comport"].is_null());
    Models::SettingsStore::Flush();
    // Although the defaults are in use, they are not saved over the file, since that would destroy
    // the only copy of its text.
    EXPECT_EQ(ReadFile("settings.json"), "null");
    EXPECT_EQ(ReadFile("settings.json.unreadable"), "first");
    // All the places for kept files plus settings.json itself, so no extra name was invented.
    EXPECT_EQ(Files().size(), static_cast<std::size_t>(Models::SettingsStore::MostKeptAside) + 1);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics[0].find("are all taken"), std::string::npos) << diagnostics[0];
}

// The local folder's settings are read from its own file, not through a
// link of that name to a file anywhere else.
TEST_F(SettingsServiceTest, ALinkedFileIsNotReadButKeptAside) {
    WriteFile("elsewhere.json", R"({"comport":"/dev/elsewhere"})");
    std::filesystem::create_symlink(folder / "elsewhere.json", folder / "settings.json");
    Settings::Refresh();
    EXPECT_TRUE(Call(&Modules::SettingsModule::GetSettings)["comport"].is_null());
    Models::SettingsStore::Flush();
    // is_symlink looks at the entry itself, so this shows that the link was moved aside rather
    // than a copy of its target. The target keeps its text, as checked next.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json.unreadable"));
    EXPECT_EQ(ReadFile("elsewhere.json"), R"({"comport":"/dev/elsewhere"})");
    std::lock_guard lock(mutex);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics[0].find("is a link, which is not followed"), std::string::npos) << diagnostics[0];
}

TEST_F(SettingsServiceTest, UpdateSettingsByMemberName) {
    // Mixes members that are taken with members that are passed over: version, fromDefaults, the
    // miscased "Comport" and featureFlags do not reject the update, and neither does a numeric
    // comParity.
    auto& first = Update(R"({"comport":"/dev/ttyUSB1","comBaud":"19200","comParity":5,"Comport":"no","version":"1",
                             "fromDefaults":null,"loggingEnabled":true,"featureFlags":{"devMode":true}})");
    ASSERT_TRUE(first.resolved);
    const auto answer = Json::parse(*first.resolved);
    EXPECT_EQ(answer["comport"], "/dev/ttyUSB1");
    EXPECT_EQ(answer["loggingEnabled"], true);
    // Feature flags have their own method, so the devMode sent here must not get through.
    EXPECT_EQ(answer["featureFlags"]["devMode"], false);
    EXPECT_FALSE(answer.contains("comBaud"));
    // comBaud arrives as text and is used as a number, yet it does not show in the answer. Only
    // CommConfiguration reveals that it was taken.
    EXPECT_EQ(Settings::CommConfiguration().BaudRate, 19200);
    EXPECT_EQ(Stored()["comport"], "/dev/ttyUSB1");
    EXPECT_TRUE(Settings::Values()->Env.has_value());

    // Null clears a member.
    EXPECT_TRUE(Json::parse(*Update(R"({"comport":null})").resolved)["comport"].is_null());
}

TEST_F(SettingsServiceTest, ABadMemberChangesNothing) {
    Update(R"({"comport":"/dev/keep"})");
    Models::SettingsStore::Flush();
    // Read after the flush, so this is the settled text that every refused update must leave
    // untouched.
    const std::string before = ReadFile("settings.json");
    // The first text has a good comportDescr ahead of a bad comport. Applying members one at a
    // time would leave "changed" behind, so the whole text has to be checked before anything is
    // used.
    for (const char* bad :
         {R"({"comportDescr":"changed","comport":true})", R"({"loggingEnabled":"yes"})", R"([1])", "null", "{", ""}) {
        SCOPED_TRACE(bad);
        auto& outcome = Update(bad);
        ASSERT_TRUE(outcome.rejected);
        EXPECT_FALSE(outcome.rejected->Code);
    }
    const auto values = Settings::Values();
    EXPECT_EQ(values->comport, "/dev/keep");
    EXPECT_FALSE(values->comportDescr);
    EXPECT_EQ(ReadFile("settings.json"), before);
}

TEST_F(SettingsServiceTest, UpdateFeatureFlagsReplacesTheSet) {
    Update(R"({"devMode":true,"expertMode":true})", true);
    // devMode is left out here and comes back false: the new set replaces the old one and is not
    // merged into it.
    auto& second = Update(R"({"expertMode":true})", true);
    EXPECT_EQ(
        Json::parse(*second.resolved)["featureFlags"].dump(),
        R"({"devMode":false,"editFeatureFlags":false,"endpointClearAlarms":false,"expertMode":true,"testNotifications":false})");
    // The text "true" is not accepted for a boolean, and the set from the second call stays in
    // use.
    auto& bad = Update(R"({"devMode":"true"})", true);
    EXPECT_TRUE(bad.rejected);
    EXPECT_TRUE(Settings::Values()->featureFlags->expertMode);
    // Null clears the whole set here, whereas UpdateSettings rejects the same text.
    EXPECT_TRUE(Json::parse(*Update("null", true).resolved)["featureFlags"].is_null());
}

TEST_F(SettingsServiceTest, RefreshRereadsTheFile) {
    Update(R"({"comport":"/dev/a"})");
    // Without the flush, a save still pending could overwrite the text written by hand on the next
    // line.
    Models::SettingsStore::Flush();
    WriteFile("settings.json", R"({"comport":"/dev/b"})");
    EXPECT_EQ(Call(&Modules::SettingsModule::RefreshSettings)["comport"], "/dev/b");
    Models::SettingsStore::Flush();
    std::filesystem::remove(folder / "settings.json");
    // A missing file means defaults again, so comport is null, and the file is then written anew.
    EXPECT_TRUE(Call(&Modules::SettingsModule::RefreshSettings)["comport"].is_null());
    Models::SettingsStore::Flush();
    EXPECT_TRUE(std::filesystem::exists(folder / "settings.json"));
}

TEST_F(SettingsServiceTest, SavesCloseTogetherLeaveOneWholeFileWithTheLastValue) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread uses outcomes of its own because the fixture's vector has no lock. The
        // values t * 100 + i run from 0 to 9, 100 to 109, 200 to 209 and 300 to 309, so no two
        // saves carry the same text.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i) {
                Testing::Outcome outcome;
                module.UpdateSettings(Json{{"comportDescr", std::to_string(t * 100 + i)}}.dump(), *outcome.Promise());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Sent after every thread has been joined, so the expected last value does not depend on how
    // the threads interleaved.
    Update(R"({"comportDescr":"last"})");
    EXPECT_EQ(Stored()["comportDescr"], "last");
    EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsServiceTest, AnUpdateAnswersOnceTheFileIsWrittenAndRejectsWhenItCannotBe) {
    // Answered means stored: no flush before reading the file.
    ASSERT_TRUE(Update(R"({"comport":"/dev/written"})").resolved);
    EXPECT_EQ(Json::parse(ReadFile("settings.json"))["comport"], "/dev/written");
    ASSERT_TRUE(Update(R"({"devMode":true})", true).resolved);
    EXPECT_EQ(Json::parse(ReadFile("settings.json"))["featureFlags"]["devMode"], true);

    // The user's permissions stay; a read-only file stays as it is.
    const auto path = folder / "settings.json";
    using std::filesystem::perms;
    // Saving replaces the file, so a new one could easily come out with default permissions.
    // Owner-only access has to survive it.
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write);
    ASSERT_TRUE(Update(R"({"comport":"/dev/private"})").resolved);
    EXPECT_EQ(std::filesystem::status(path).permissions(), perms::owner_read | perms::owner_write);
    // Only the file is made read-only while its folder stays writable, so the refusal has to come
    // from the permissions of the file itself.
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
    const std::string before = ReadFile("settings.json");
    // Both update methods must refuse in the same way and with the same message.
    for (const bool flags : {false, true}) {
        auto& refused = Update(flags ? R"({"expertMode":true})" : R"({"comport":"/dev/other"})", flags);
        ASSERT_TRUE(refused.rejected);
        EXPECT_EQ(refused.rejected->Message, "Unable to replace '" + path.string() + "': the file is read-only.");
    }
    EXPECT_EQ(ReadFile("settings.json"), before);
    EXPECT_EQ(std::filesystem::status(path).permissions(), perms::owner_read | perms::group_read | perms::others_read);
    // What was refused is not in use either: the next answer is what the file holds.
    EXPECT_EQ(Settings::Values()->comport, "/dev/private");
    // The set exists because devMode was stored earlier in this test. expertMode is false because
    // the refused flags were taken back.
    EXPECT_FALSE(Settings::Values()->featureFlags->expertMode);
    EXPECT_EQ(Call(&Modules::SettingsModule::GetSettings)["comport"], "/dev/private");
    EXPECT_TRUE(Settings::Values()->Env.has_value());
    EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsServiceTest, TemporaryFilesOfKilledSavesAreRemovedAtStart) {
    // Only the leading ".~ostrel-" followed by twelve characters marks a temporary: a1B2c3d4E5f6
    // has twelve and goes, a1B2c3d4E5f has eleven and stays.
    for (const char* name :
         {".settings.json.a1B2c3", ".other.json.ZZZZZZ", ".settings.json.keep", ".hidden", "settings.json.a1B2c3",
          ".settings.json.a1B2c", ".~ostrel-a1B2c3d4E5f6", ".notes.ostrel-AAAAAA", ".~ostrel-a1B2c3d4E5f"}) {
        WriteFile(name, "{");
    }
    // Configuring the folder again stands for a new start, which is when leftovers are removed.
    Models::SettingsStore::Configure(folder);
    // Only the host's own temporary goes: its saves make no ".<name>.json.<six>".
    EXPECT_EQ(Files(), (std::vector<std::string>{".hidden", ".notes.ostrel-AAAAAA", ".other.json.ZZZZZZ",
                                                 ".settings.json.a1B2c", ".settings.json.a1B2c3", ".settings.json.keep",
                                                 ".~ostrel-a1B2c3d4E5f", "settings.json.a1B2c3"}));
}

TEST_F(SettingsServiceTest, PortOverrideAndDownloadFolder) {
    Update(R"({"comport":"/dev/stored"})");
    // The override outranks the stored port in CommConfiguration but never enters the values, so
    // it cannot end up in the file. Passing nullopt brings the stored port back.
    Settings::SetPortOverride("/dev/pts/9");
    EXPECT_EQ(Settings::CommConfiguration().PortName, "/dev/pts/9");
    EXPECT_EQ(Settings::Values()->comport, "/dev/stored");
    Settings::SetPortOverride(std::nullopt);
    EXPECT_EQ(Settings::CommConfiguration().PortName, "/dev/stored");

    const auto none = Settings::DownloadFolderSettings();
    // All three keys are present even before a folder is saved, with empty optionals as values, so
    // at() does not throw.
    EXPECT_EQ(none.size(), 3u);
    EXPECT_FALSE(none.at("downloadFolderToken"));
    Settings::SaveDownloadFolder("tok", "/home/tech/reads");
    EXPECT_EQ(Settings::Values()->downloadFolderName, "reads");
    // The name is the last component of the path: "reads" for /home/tech/reads, and empty for the
    // root, which has none.
    Settings::SaveDownloadFolder("tok", "/");
    EXPECT_EQ(Settings::Values()->downloadFolderName, "");
    EXPECT_EQ(Stored()["downloadFolderToken"], "tok");
}

}  // namespace
