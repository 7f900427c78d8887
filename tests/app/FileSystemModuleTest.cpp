#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "HostedModules.hpp"

using namespace Varnok::Ostrel;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* Bom = "\xEF\xBB\xBF";

class FileSystemModuleTest : public Testing::HostedModulesTest {
protected:
    void SetUp() override {
        HostedModulesTest::SetUp();
        outside = folder / "outside";
        fs::create_directories(outside);
    }
    Json Fs(const std::string& method, const Json& args = Json::array()) {
        Call("FileSystemModule", method, args);
        return Answer();
    }
    fs::path outside;
};

TEST_F(FileSystemModuleTest, WithoutAFolderEveryMethodButTheFolderQueryRejects) {
    for (const auto& [method, args] : std::vector<std::pair<std::string, Json>>{
             {"readFile", {"a.txt"}}, {"writeFile", {"a.txt", "x"}}, {"getFileList", Json::array()}}) {
        SCOPED_TRACE(method);
        const Json answer = Fs(method, args);
        EXPECT_EQ(answer["type"], "reject");
        EXPECT_EQ(answer["code"], "EUNSPECIFIED");
        EXPECT_EQ(answer["message"], "Download directory not set");
    }
    EXPECT_EQ(Fs("getExternalStorageDirectory")["value"], "Folder not set");
    ChooseFolder(downloads);
    EXPECT_EQ(Fs("getExternalStorageDirectory")["value"], downloads.string());
}

TEST_F(FileSystemModuleTest, ReadFileReadsNamesAndRelativePathsInsideTheFolderOnly) {
    ChooseFolder(downloads);
    fs::create_directories(downloads / "sub" / "deeper");
    std::ofstream(downloads / "plain.txt") << Bom << "with mark";
    std::ofstream(downloads / "sub" / "deeper" / "inner.txt") << "inner é";
    std::ofstream(downloads / "empty.txt") << "";
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_symlink(outside / "secret.txt", downloads / "out.txt");
    fs::create_symlink(outside, downloads / "outdir");
    fs::create_symlink(downloads / "plain.txt", downloads / "sub" / "in.txt");
    const std::string refused = "The name must lead to a file inside the download folder.";
    struct Case {
        std::string name;
        const char* type;
        std::string text;
    };
    const std::vector<Case> cases{
        {"plain.txt", "resolve", "with mark"},
        {"sub/deeper/inner.txt", "resolve", "inner é"},
        {"./sub/deeper/inner.txt", "resolve", "inner é"},
        {"empty.txt", "resolve", ""},
        {"sub/in.txt", "resolve", "with mark"},
        {"missing.txt", "reject", "File does not exist"},
        {"sub/missing.txt", "reject", "File does not exist"},
        {"sub", "reject", "Not a file"},
        {"sub/deeper/", "reject", "Not a file"},
        {"../outside/secret.txt", "reject", refused},
        {"sub/../../outside/secret.txt", "reject", refused},
        {(outside / "secret.txt").string(), "reject", refused},
        {"out.txt", "reject", refused},
        {"outdir/secret.txt", "reject", refused},
        {std::string("plain.txt\0x", 11), "reject", refused},
        {"", "reject", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json answer = Fs("readFile", {c.name});
        EXPECT_EQ(answer["type"], c.type);
        EXPECT_EQ(answer[std::string(c.type) == "resolve" ? "value" : "message"], c.text);
    }
}

TEST_F(FileSystemModuleTest, WriteFileReplacesWithTheMarkThenUtf8AndNeverWritesThroughALink) {
    ChooseFolder(downloads);
    std::ofstream(downloads / "notes.txt") << "old and longer";
    for (const std::string contents : {"new é", ""}) {
        EXPECT_EQ(Fs("writeFile", {"notes.txt", contents})["value"], "success");
        EXPECT_EQ(Bytes(downloads / "notes.txt"), Bom + contents);
    }
    std::ofstream(outside / "target.txt") << "keep";
    fs::create_symlink(outside / "target.txt", downloads / "link.txt");
    EXPECT_EQ(Fs("writeFile", {"link.txt", "x"})["value"], "success");
    EXPECT_EQ(Bytes(outside / "target.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(downloads / "link.txt"));

    for (const std::string& name :
         std::vector<std::string>{"../outside/target.txt", (outside / "target.txt").string(), "sub/x.txt", ""}) {
        SCOPED_TRACE(name);
        const Json answer = Fs("writeFile", {name, "x"});
        EXPECT_EQ(answer["message"], "The file name must be a plain name in the download folder.");
    }
    EXPECT_EQ(Bytes(outside / "target.txt"), "keep");
    EXPECT_EQ(Names(downloads), (std::vector<std::string>{"link.txt", "notes.txt"}));
}

// A write cut short (here by the file size limit) leaves the old file whole.
TEST_F(FileSystemModuleTest, AFailedWriteLeavesTheOldFileWhole) {
    ChooseFolder(downloads);
    std::ofstream(downloads / "keep.txt") << "old";
    Models::SettingsStore::Flush();
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Json answer = Fs("writeFile", {"keep.txt", std::string(64, 'n')});
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(Bytes(downloads / "keep.txt"), "old");
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"keep.txt"});
}

// A file longer than the limit is refused before it is read (this one is
// sparse: it takes no room on the disk).
TEST_F(FileSystemModuleTest, AFileLongerThanTheReadLimitIsRefused) {
    ChooseFolder(downloads);
    const fs::path big = downloads / "big.txt";
    std::ofstream(big) << "";
    fs::resize_file(big, 16 * 1024 * 1024 + 1);
    const Json answer = Fs("readFile", {"big.txt"});
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer.value("message", std::string()),
              "'" + big.string() + "' is larger than 16777216 bytes, the most that is read of one file.");
}

// A name the folder cannot take is refused with its start and its length,
// not echoed whole into the answer.
TEST_F(FileSystemModuleTest, ARefusedLongNameIsShownByItsStart) {
    ChooseFolder(downloads);
    const std::string name(1'000'000, 'n');
    const std::string shown = std::string(200 - downloads.string().size() - 1, 'n') + "... (" +
                              std::to_string(downloads.string().size() + 1 + name.size()) + " bytes)";
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"FileSystemModule", "writeFile"}, {"ReactConnector", "downloadData"}}) {
        SCOPED_TRACE(method);
        Call(module, method, {name, "x"});
        const Json answer = Answer();
        EXPECT_EQ(answer["type"], "reject");
        const std::string message = answer.value("message", std::string());
        EXPECT_LT(message.size(), 400u);
        EXPECT_NE(message.find(shown), std::string::npos) << message;
    }
    EXPECT_TRUE(Names(downloads).empty());
}

// A write killed between its temporary and putting it in place leaves the
// temporary behind; the next write in that folder removes it, and nothing
// of the user's that merely looks alike.
TEST_F(FileSystemModuleTest, TheNextWriteRemovesTheTemporariesOfKilledOnes) {
    ChooseFolder(downloads);
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"FileSystemModule", "writeFile"}, {"ReactConnector", "downloadData"}}) {
        SCOPED_TRACE(method);
        std::ofstream(downloads / ".notes.txt.ostrel-Xy12zQ") << "half";
        std::ofstream(downloads / ".export.csv.ostrel-000000") << "";
        std::ofstream(downloads / ".notes.txt.backup") << "the user's";
        Call(module, method, {"new.txt", "x"});
        EXPECT_EQ(Answer()["type"], "resolve");
        EXPECT_EQ(Names(downloads), (std::vector<std::string>{".notes.txt.backup", "new.txt"}));
        fs::remove(downloads / "new.txt");
    }
}

TEST_F(FileSystemModuleTest, GetFileListNamesEveryFileAndTheFirstLevelFoldersIndented) {
    ChooseFolder(downloads);
    EXPECT_EQ(Fs("getFileList")["value"], "{\n  \"files\": [],\n  \"folders\": []\n}");
    fs::create_directories(downloads / "b" / "c");
    fs::create_directories(downloads / "a");
    std::ofstream(downloads / "top.txt") << "";
    std::ofstream(downloads / "b" / "c" / "top.txt") << "";
    std::ofstream(downloads / "a" / "x.csv") << "";
    std::ofstream(outside / "hidden.txt") << "";
    fs::create_symlink(outside, downloads / "linked");
    fs::create_symlink(outside / "hidden.txt", downloads / "hidden.txt");
    const std::string a = (downloads / "a").string();
    const std::string b = (downloads / "b").string();
    EXPECT_EQ(Fs("getFileList")["value"],
              "{\n  \"files\": [\n    \"x.csv\",\n    \"top.txt\",\n    \"top.txt\"\n  ],\n"
              "  \"folders\": [\n    \"" +
                  a + "\",\n    \"" + b + "\"\n  ]\n}");
}

}  // namespace
