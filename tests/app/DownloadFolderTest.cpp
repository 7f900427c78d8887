#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "HostedModules.hpp"
#include "app/services/UserStorage.hpp"
#include "errors/ForwardErrorException.hpp"
#include "support/process/KilledChild.hpp"
#include "support/process/ScopedFileSizeLimit.hpp"

using namespace Varnok::Ostrel;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* Bom = "\xEF\xBB\xBF";
constexpr const char* NoFolderMessage =
    "This command writes a file to your Download directory.  Please go to the settings page to configure your "
    "Download directory.";

class DownloadFolderTest : public Testing::HostedModulesTest {
protected:
    std::string Token() { return HostServices::Settings::Values()->downloadFolderToken.value_or(""); }
    std::string FolderJson(const fs::path& at) {
        return Json{{"downloadFolderToken", at.string()},
                    {"downloadFolderPath", at.string()},
                    {"downloadFolderName", at.filename().string()}}
            .dump();
    }
    // Asks for the picker and returns its request line.
    Json OpenPicker() {
        Call("ReactConnector", "pickDownloadDirectory");
        return Answer();
    }
    void Pick(const Json& request, const Json& path) {
        Send(Json{{"type", "hostResponse"}, {"id", request["id"]}, {"path", path}}.dump());
    }
};

TEST_F(DownloadFolderTest, APickedFolderIsAnsweredStoredAndUsedByTheNextDownload) {
    const Json request = OpenPicker();
    EXPECT_EQ(request.dump(), R"({"type":"hostRequest","id":"h1","kind":"pickFolder","start":"downloads"})");
    Pick(request, downloads.string() + "/");
    const Json answer = Answer();
    EXPECT_EQ(answer["type"], "resolve");
    EXPECT_EQ(answer["value"], FolderJson(downloads));

    Models::SettingsStore::Flush();
    const Json stored = Json::parse(ReadFile("settings.json"));
    EXPECT_EQ(stored["downloadFolderToken"], downloads.string());
    EXPECT_EQ(stored["downloadFolderPath"], downloads.string());
    EXPECT_EQ(stored["downloadFolderName"], "downloads");

    Call("ReactConnector", "downloadData", {"a.csv", "x;y"});
    Json expected = Json::parse(FolderJson(downloads));
    expected["Status"] = "OK";
    expected["downloadFileName"] = "a.csv";
    EXPECT_EQ(Answer()["value"], expected.dump());
    EXPECT_EQ(Bytes(downloads / "a.csv"), std::string(Bom) + "x;y");
}

// Every way a pick can end without a folder keeps the folder there was.
TEST_F(DownloadFolderTest, ACancelledOrFailedPickKeepsTheOldFolder) {
    const fs::path old = folder / "old";
    fs::create_directories(old);
    fs::create_directories(folder / "deep" / "inner");
    fs::create_directories(folder / "deep" / "sibling");
    fs::create_symlink(folder / "deep" / "inner", folder / "link");
    struct Case {
        const char* name;
        bool folderBefore;
        std::function<void(const Json&)> end;
        const char* code;
    };
    const std::vector<Case> cases{
        {"null path", true, [this](const Json& r) { Pick(r, nullptr); }, "RNWC-100"},
        {"null path, no folder", false, [this](const Json& r) { Pick(r, nullptr); }, "RNWC-100"},
        {"no path member", true,
         [this](const Json& r) {
             Send(Json{{"type", "hostResponse"}, {"id", r["id"]}}.dump());
         },
         "RNWC-100"},
        {"relative path", true, [this](const Json& r) { Pick(r, "downloads"); }, "EUNSPECIFIED"},
        {"not a folder", true, [this](const Json& r) { Pick(r, (folder / "missing").string()); }, "EUNSPECIFIED"},
        // The system would see the folder before the NUL; the text names none.
        {"NUL at the end", true, [this](const Json& r) { Pick(r, downloads.string() + '\0'); }, "RNWC-100"},
        {"NUL before ..", true, [this](const Json& r) { Pick(r, downloads.string() + std::string("\0/../x", 6)); },
         "RNWC-100"},
        // "link/.." is the link's parent for the system, the folder above it in the stored path.
        {"'..' after a link", true, [this](const Json& r) { Pick(r, (folder / "link" / ".." / "sibling").string()); },
         "EUNSPECIFIED"},
        {"end of input", true,
         [this](const Json&) {
             std::istringstream none;
             bridge.Run(host, none);
             Idle();
         },
         "RNWC-100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostServices::Settings::Values()->downloadFolderToken = std::string();
        if (c.folderBefore) ChooseFolder(old);
        const Json request = OpenPicker();
        ASSERT_EQ(request["type"], "hostRequest");
        // While the picker is open there is no folder.
        Call("ReactConnector", "downloadData", {"during.txt", "x"});
        const Json during = Answer();
        EXPECT_EQ(during["code"], "DI-115");
        EXPECT_EQ(during["message"], NoFolderMessage);
        EXPECT_EQ(during["userInfo"].dump(), R"({"link":"Settings"})");

        c.end(request);
        const Json answer = Answer();
        EXPECT_EQ(answer["type"], "reject");
        EXPECT_EQ(answer["code"], c.code);
        if (std::string(c.code) == "RNWC-100") {
            EXPECT_EQ(answer["message"], "Download directory selection canceled.");
        }
        EXPECT_EQ(Token(), c.folderBefore ? old.string() : "");
        if (c.name == std::string("end of input")) break;  // the bridge takes no input after its end
    }
    EXPECT_TRUE(Names(old).empty());
    EXPECT_TRUE(Names(downloads).empty());
}

TEST_F(DownloadFolderTest, TheSameNameTwiceGivesTwoFilesAndEmptyDataIsTheMarkAlone) {
    ChooseFolder(downloads);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        Call("ReactConnector", "downloadData", {"log.txt", i == 0 ? "" : "second"});
        const Json answer = Answer();
        ASSERT_EQ(answer["type"], "resolve") << answer.dump();
        names.push_back(Json::parse(answer["value"].get<std::string>())["downloadFileName"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "log (2).txt", "log (3).txt"}));
    EXPECT_EQ(Bytes(downloads / "log.txt"), Bom);
    EXPECT_EQ(Bytes(downloads / "log (2).txt"), std::string(Bom) + "second");
}

// A variant of a name at the length limit still fits: its stem gives way,
// never inside a character, and the extension stays. Downloads and the
// operation logs (opened rather than created) take the same names.
TEST_F(DownloadFolderTest, VariantsOfANameAtTheLengthLimitFitIt) {
    ChooseFolder(downloads);
    std::string euros;  // 83 characters of three bytes
    for (int i = 0; i < 83; ++i) euros += "\u20ac";
    const std::string a247(247, 'a');
    struct Case {
        const char* name;
        std::string wished;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"ASCII",
         std::string(251, 'a') + ".csv",
         {std::string(251, 'a') + ".csv", a247 + " (2).csv", a247 + " (3).csv", a247 + " (4).csv"}},
        // 247 bytes are left for the stem: the 83rd character would end at 249.
        {"three-byte characters",
         euros + "ab.txt",
         {euros + "ab.txt", euros.substr(0, 246) + " (2).txt", euros.substr(0, 246) + " (3).txt",
          euros.substr(0, 246) + " (4).txt"}},
        // No room for the counter beside this extension: the name is its stem.
        {"an extension of the whole length",
         "a." + std::string(253, 'e'),
         {"a." + std::string(253, 'e'), "a." + std::string(249, 'e') + " (2)", "a." + std::string(249, 'e') + " (3)",
          "a." + std::string(249, 'e') + " (4)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.wished.size(), 255u);
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            Call("ReactConnector", "downloadData", {c.wished, "n" + std::to_string(i)});
            const Json answer = Answer();
            ASSERT_EQ(answer["type"], "resolve") << answer.dump();
            names.push_back(Json::parse(answer["value"].get<std::string>())["downloadFileName"]);
        }
        HostServices::UserStorage log;
        log.Open(c.wished).WriteLine("line");
        names.push_back(log.Name());
        EXPECT_EQ(names, c.names);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(downloads / c.names[i]), Bom + ("n" + std::to_string(i)));
        EXPECT_EQ(Bytes(downloads / c.names[3]), std::string(Bom) + "line\n");
    }
}

// A download killed at any moment leaves its file whole or no file at all:
// never an empty or cut one that takes the name from the next download.
TEST_F(DownloadFolderTest, ADownloadKilledAtAnyMomentLeavesNoPartOfAFile) {
    ChooseFolder(downloads);
    Models::SettingsStore::Flush();
    const std::string data(1 << 20, 'd');
    std::mt19937 random(20261227);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // The kill lands inside a download after a random number of whole ones.
        const int whole = static_cast<int>(random() % 3);
        const auto delay = std::chrono::microseconds(random() % 4000);
        const auto killed = Varnok::Testing::KillAfterMarks(whole, delay, [&](const std::function<void()>& saved) {
            for (;;) {
                HostServices::UserStorage storage;
                storage.Create("export.csv", {data});
                saved();
            }
        });
        ASSERT_EQ(killed.Marks, whole);
        ASSERT_TRUE(WIFSIGNALED(killed.Status));
        for (const auto& name : Names(downloads)) {
            if (name.starts_with(".")) continue;
            EXPECT_TRUE(Bytes(downloads / name) == Bom + data) << name << ": " << Bytes(downloads / name).size();
        }
    }
    Call("ReactConnector", "downloadData", {"last.csv", "x"});
    EXPECT_EQ(Answer()["type"], "resolve");
    for (const auto& name : Names(downloads)) EXPECT_FALSE(name.starts_with(".")) << name;
}

// A new file whose write fails (here at the file size limit) leaves no file
// behind, and the name stays free for the next one.
TEST_F(DownloadFolderTest, AFailedNewFileLeavesNoFileAndTheNameFree) {
    ChooseFolder(downloads);
    Models::SettingsStore::Flush();
    const struct {
        const char* module;
        const char* method;
        Json args;
        const char* nameMember;
        const char* name;
    } cases[] = {
        {"ReactConnector", "downloadData", {"export.csv", std::string(64, 'd')}, "downloadFileName", "export.csv"},
        {"TestActionModule", "testUserStorageUnique", {"x"}, "name", "test.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        {
            const Varnok::Testing::ScopedFileSizeLimit limit(8);
            Call(c.module, c.method, c.args);
        }
        EXPECT_EQ(Answer()["type"], "reject");
        EXPECT_TRUE(Names(downloads).empty());
        Call(c.module, c.method, c.args);
        const Json answer = Answer();
        ASSERT_EQ(answer["type"], "resolve");
        EXPECT_EQ(Json::parse(answer["value"].get<std::string>())[c.nameMember], c.name);
        fs::remove(downloads / c.name);
    }
}

TEST_F(DownloadFolderTest, NoFolderRejectsAndCreatesNothing) {
    Call("ReactConnector", "downloadData", {"a.txt", "x"});
    EXPECT_EQ(Answer().dump(), Json({{"type", "reject"},
                                     {"id", 1},
                                     {"code", "DI-115"},
                                     {"message", NoFolderMessage},
                                     {"userInfo", {{"link", "Settings"}}}})
                                   .dump());
    EXPECT_TRUE(Names(downloads).empty());
}

// A download's name is a plain name: nothing is written outside the folder,
// and a link in the folder is never written through.
TEST_F(DownloadFolderTest, NamesThatLeaveTheFolderAreRefused) {
    const fs::path inner = downloads / "inner";
    fs::create_directories(inner);
    ChooseFolder(inner);
    for (const std::string& name :
         std::vector<std::string>{"../escape.txt", "/tmp/escape.txt", "sub/x.txt", "", "..", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        Call("ReactConnector", "downloadData", {name, "x"});
        const Json answer = Answer();
        EXPECT_EQ(answer["code"], "EUNSPECIFIED");
        EXPECT_EQ(answer["message"], "The file name must be a plain name in the download folder.");
    }
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"inner"});

    std::ofstream(downloads / "target.txt") << "keep";
    fs::create_symlink(downloads / "target.txt", inner / "link.txt");
    Call("ReactConnector", "downloadData", {"link.txt", "x"});
    EXPECT_EQ(Json::parse(Answer()["value"].get<std::string>())["downloadFileName"], "link (2).txt");
    EXPECT_EQ(Bytes(downloads / "target.txt"), "keep");
}

TEST_F(DownloadFolderTest, AStoredFolderThatIsGoneRejectsAndOpenWithoutOneIsCorrupt) {
    // A token stored with a NUL (by an older version, or through updateSettings)
    // names no folder, though the part before the NUL is one.
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "gone").string(), "The download folder '" + (folder / "gone").string() + "' is not available."},
        {downloads.string() + '\0', "The download folder is not available: its stored path holds a NUL character."},
    };
    for (const auto& [token, message] : cases) {
        SCOPED_TRACE(message);
        HostServices::Settings::SaveDownloadFolder(token, token);
        Call("ReactConnector", "downloadData", {"a.txt", "x"});
        const Json answer = Answer();
        EXPECT_EQ(answer["code"], "EUNSPECIFIED");
        EXPECT_EQ(answer["message"], message);
    }
    EXPECT_TRUE(Names(downloads).empty());

    HostServices::Settings::Values()->downloadFolderToken = " ";
    HostServices::UserStorage storage;
    try {
        storage.Open("a.txt");
        FAIL() << "opened without a folder";
    } catch (const Domain::Communication::ForwardErrorException& e) {
        EXPECT_EQ(e.Error.Code, "DI-137");
        EXPECT_EQ(e.Error.Data->at("link"), "Settings");
    }
}

TEST_F(DownloadFolderTest, StorageWritesTheMarkOnceAndRawBytesOnlyWithTheNextTexts) {
    ChooseFolder(downloads);
    {
        HostServices::UserStorage never;
        never.Open("never.txt");
    }
    EXPECT_EQ(Bytes(downloads / "never.txt"), "");

    HostServices::UserStorage storage;
    storage.Open("w.txt");
    const std::vector<std::uint8_t> raw{'[', ']'};
    storage.Write(raw);
    EXPECT_EQ(Bytes(downloads / "w.txt"), "");
    storage.Write(std::vector<std::string>{"a", "b"}).WriteLine("c");
    storage.Write(std::vector<std::string>{"é"});
    storage.Write(raw);
    storage.Dispose();
    storage.Dispose();
    EXPECT_EQ(Bytes(downloads / "w.txt"), std::string(Bom) + "[]abc\né");
    EXPECT_EQ(storage.Name(), "w.txt");
    EXPECT_THROW(storage.Write(std::vector<std::string>{"x"}), Varnok::ObjectDisposedException);
}

TEST_F(DownloadFolderTest, BrowseFilesListsTheInstallationFolderWithoutFollowingLinks) {
    const fs::path install = folder / "install";
    fs::create_directories(install / "b" / "deep");
    fs::create_directories(install / "a");
    std::ofstream(install / "z.txt") << "";
    std::ofstream(install / "b" / "deep" / "z.txt") << "";
    std::ofstream(install / "a" / "m.txt") << "";
    fs::create_symlink(downloads, install / "linked");
    fs::create_symlink(install / "z.txt", install / "zlink.txt");
    std::ofstream(downloads / "outside.txt") << "";
    services.InstallFolder = install;
    Call("ReactConnector", "browseFiles");
    EXPECT_EQ(Answer()["value"], Json({{"files", {"m.txt", "z.txt", "z.txt"}},
                                       {"folders", {(install / "a").string(), (install / "b").string()}}})
                                     .dump());
}

// The token is cleared in memory only while a picker is open: a save of other
// settings meanwhile leaves the file's token as it was.
TEST_F(DownloadFolderTest, SettingsSavedWhileAPickerIsOpenKeepTheFolderOnFile) {
    const fs::path old = folder / "old";
    fs::create_directories(old);
    ChooseFolder(old);
    const auto tokenOnFile = [this] {
        Models::SettingsStore::Flush();
        return Json::parse(ReadFile("settings.json"))["downloadFolderToken"];
    };
    const auto update = [this](const char* port) {
        Call("SettingsModule", "updateSettings", Json::array({Json{{"comport", port}}.dump()}));
        EXPECT_EQ(Answer()["type"], "resolve");
    };

    const Json first = OpenPicker();
    update("/dev/one");
    EXPECT_EQ(Token(), "");
    EXPECT_EQ(tokenOnFile(), old.string());
    // A second picker while the first is open, and another save.
    const Json second = OpenPicker();
    HostServices::Settings::Save();
    update("/dev/two");
    EXPECT_EQ(tokenOnFile(), old.string());

    // A pick stores its folder; the other picker's cancel then leaves it.
    Pick(second, downloads.string());
    EXPECT_EQ(Answer()["type"], "resolve");
    Pick(first, nullptr);
    EXPECT_EQ(Answer()["code"], "RNWC-100");
    update("/dev/three");
    EXPECT_EQ(Token(), downloads.string());
    EXPECT_EQ(tokenOnFile(), downloads.string());

    // What a restart finds while a picker is open; its cancel then changes nothing.
    const Json third = OpenPicker();
    update("/dev/four");
    HostServices::Settings::Refresh();
    EXPECT_EQ(Token(), downloads.string());
    EXPECT_EQ(HostServices::Settings::Values()->comport, "/dev/four");
    Pick(third, nullptr);
    EXPECT_EQ(Answer()["code"], "RNWC-100");
    update("/dev/five");
    EXPECT_EQ(Token(), downloads.string());
    EXPECT_EQ(tokenOnFile(), downloads.string());
}

// A pick is answered once the next start would find it: one that cannot be
// stored is refused, and the folder there was stays, in memory and on file.
TEST_F(DownloadFolderTest, APickThatCannotBeStoredIsRefusedAndKeepsTheOldFolder) {
    const fs::path old = folder / "old";
    fs::create_directories(old);
    ChooseFolder(old);
    Models::SettingsStore::Flush();
    const fs::path file = folder / "settings.json";
    const std::string before = ReadFile("settings.json");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Pick(OpenPicker(), downloads.string());
    const Json answer = Answer();
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer["message"], "Unable to replace '" + file.string() + "': the file is read-only.");
    EXPECT_EQ(ReadFile("settings.json"), before);
    EXPECT_EQ(Token(), old.string());
    EXPECT_EQ(HostServices::Settings::Values()->downloadFolderPath, old.string());
    Call("ReactConnector", "downloadData", {"a.csv", "x"});
    EXPECT_EQ(Answer()["type"], "resolve");
    EXPECT_EQ(Names(old), std::vector<std::string>{"a.csv"});
    EXPECT_TRUE(Names(downloads).empty());
}

// A picker that cannot even be asked for (too many requests wait for the
// front end) keeps the folder there was.
TEST_F(DownloadFolderTest, APickerRefusedBeforeItOpensKeepsTheOldFolder) {
    ChooseFolder(downloads);
    for (std::size_t i = 0; i < Host::Bridge::MaxWaitingRequests; ++i) {
        Call("ReactConnector", "copyToClipboard", Json::array({"waiting"}));
        ASSERT_EQ(Answer()["type"], "hostRequest");
    }
    Call("ReactConnector", "pickDownloadDirectory");
    const Json answer = Answer();
    ASSERT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer["message"], "The front end has not answered " + std::to_string(Host::Bridge::MaxWaitingRequests) +
                                     " requests; no more are sent until it does.");
    EXPECT_EQ(Token(), downloads.string());
}

}  // namespace
