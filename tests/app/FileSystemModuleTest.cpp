/*
 * File calls of the hosted modules are made against real folders on disk: reading, writing and
 * listing in the download folder the user picked. Most tests prepare the folder, send a call by
 * module and method name, and compare both the JSON answer and what is then on disk. The rule
 * behind many of them is that no name, link or swapped folder may lead a call outside the picked
 * folder. Others cover writes that fail, are cut off by a stop or meet a locked folder. Several
 * run the same checks on ReactConnector, which writes to that folder too.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <tuple>

#include "HostedModules.hpp"
#include "core/io/FileDescriptor.hpp"
#include "support/process/ScopedFileSizeLimit.hpp"

using namespace Varnok::Ostrel;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The UTF-8 byte order mark. writeFile puts it before the text and readFile takes it off again, so
// callers do not see it.
constexpr const char* Bom = "\xEF\xBB\xBF";

class FileSystemModuleTest : public Testing::HostedModulesTest {
protected:
    void SetUp() override {
        HostedModulesTest::SetUp();
        // Lies beside the download folder, so that "../outside" from there leads to it. Tests put
        // files here that must be neither read nor changed.
        outside = folder / "outside";
        fs::create_directories(outside);
    }
    // Makes one call and returns its answer. A braced list of strings turns into a JSON array, the
    // method's arguments in order; without one, the array is empty.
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
    // The folder query resolves even now, with a fixed text in place of a path.
    EXPECT_EQ(Fs("getExternalStorageDirectory")["value"], "Folder not set");
    ChooseFolder(downloads);
    EXPECT_EQ(Fs("getExternalStorageDirectory")["value"], downloads.string());
}

TEST_F(FileSystemModuleTest, ReadFileReadsNamesAndRelativePathsInsideTheFolderOnly) {
    ChooseFolder(downloads);
    fs::create_directories(downloads / "sub" / "deeper");
    // Written with the mark, while the expected value below has none.
    std::ofstream(downloads / "plain.txt") << Bom << "with mark";
    std::ofstream(downloads / "sub" / "deeper" / "inner.txt") << "inner é";
    std::ofstream(downloads / "empty.txt") << "";
    std::ofstream(outside / "secret.txt") << "secret";
    // Four links: a file and a folder that lead outside, then a file and a folder that stay
    // inside. All four must be refused alike.
    fs::create_symlink(outside / "secret.txt", downloads / "out.txt");
    fs::create_symlink(outside, downloads / "outdir");
    fs::create_symlink(downloads / "plain.txt", downloads / "sub" / "in.txt");
    fs::create_symlink(downloads / "sub", downloads / "inlink");
    const std::string refused = "The name must lead to a file inside the download folder.";
    struct Case {
        std::string name;
        const char* type;
        std::string text;
    };
    // A path that is allowed but finds nothing gets its own message, as does a folder; every path
    // that would leave the folder or pass a link gets the same refusal. The length 11 keeps the
    // NUL and the x in the name: without it the string would end at "plain.txt", a file that
    // exists.
    const std::vector<Case> cases{
        {"plain.txt", "resolve", "with mark"},
        {"sub/deeper/inner.txt", "resolve", "inner é"},
        {"./sub/deeper/inner.txt", "resolve", "inner é"},
        {"empty.txt", "resolve", ""},
        // No link is followed, not even one that stays inside.
        {"sub/in.txt", "reject", refused},
        {"inlink/deeper/inner.txt", "reject", refused},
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
        // A resolved answer carries its text in "value", a rejected one in "message".
        EXPECT_EQ(answer[std::string(c.type) == "resolve" ? "value" : "message"], c.text);
    }
}

TEST_F(FileSystemModuleTest, WriteFileReplacesWithTheMarkThenUtf8AndNeverWritesThroughALink) {
    ChooseFolder(downloads);
    std::ofstream(downloads / "notes.txt") << "old and longer";
    // "new é" takes 6 bytes, 9 with the mark, against the 14 of the old text, so a tail left over
    // from the old file would show. The second round writes an empty text, which leaves the mark
    // alone in the file.
    for (const std::string contents : {"new é", ""}) {
        EXPECT_EQ(Fs("writeFile", {"notes.txt", contents})["value"], "success");
        EXPECT_EQ(Bytes(downloads / "notes.txt"), Bom + contents);
    }
    std::ofstream(outside / "target.txt") << "keep";
    fs::create_symlink(outside / "target.txt", downloads / "link.txt");
    // The link itself is replaced by a plain file, and the file it pointed to keeps its contents.
    EXPECT_EQ(Fs("writeFile", {"link.txt", "x"})["value"], "success");
    EXPECT_EQ(Bytes(outside / "target.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(downloads / "link.txt"));

    // Stricter than reading: "sub/x.txt" would be a proper path for readFile, but a write takes a
    // plain name only.
    for (const std::string& name :
         std::vector<std::string>{"../outside/target.txt", (outside / "target.txt").string(), "sub/x.txt", ""}) {
        SCOPED_TRACE(name);
        const Json answer = Fs("writeFile", {name, "x"});
        EXPECT_EQ(answer["message"], "The file name must be a plain name in the download folder.");
    }
    EXPECT_EQ(Bytes(outside / "target.txt"), "keep");
    // Also shows that no temporary file is left behind by the writes, done or refused.
    EXPECT_EQ(Names(downloads), (std::vector<std::string>{"link.txt", "notes.txt"}));
}

// A write cut short (here by the file size limit) leaves the old file whole.
TEST_F(FileSystemModuleTest, AFailedWriteLeavesTheOldFileWhole) {
    ChooseFolder(downloads);
    std::ofstream(downloads / "keep.txt") << "old";
    // Done before the limit is set, so that a pending save of the settings does not run into it.
    Models::SettingsStore::Flush();
    // The lambda ends the limit's scope right after the call, before the checks below run. With
    // the mark the text is 67 bytes, well past the limit of 8.
    const Json answer = [&] {
        const Varnok::Testing::ScopedFileSizeLimit limit(8);
        return Fs("writeFile", {"keep.txt", std::string(64, 'n')});
    }();
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(Bytes(downloads / "keep.txt"), "old");
    // The half-written temporary is gone as well.
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"keep.txt"});
}

// A file longer than the limit is refused before it is read (this one is
// sparse: it takes no room on the disk).
TEST_F(FileSystemModuleTest, AFileLongerThanTheReadLimitIsRefused) {
    ChooseFolder(downloads);
    const fs::path big = downloads / "big.txt";
    std::ofstream(big) << "";
    // One byte more than the 16777216 that may be read, so this is the smallest file that is
    // refused.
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
    // The path is cut after 200 bytes, counting the folder and the slash. With a folder path of 30
    // bytes that leaves 169 n's, followed by "... (1000031 bytes)". The sum needs a folder path of
    // at most 199 bytes.
    const std::string shown = std::string(200 - downloads.string().size() - 1, 'n') + "... (" +
                              std::to_string(downloads.string().size() + 1 + name.size()) + " bytes)";
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"FileSystemModule", "writeFile"}, {"ReactConnector", "downloadData"}}) {
        SCOPED_TRACE(method);
        Call(module, method, {name, "x"});
        const Json answer = Answer();
        EXPECT_EQ(answer["type"], "reject");
        const std::string message = answer.value("message", std::string());
        // A bound on the whole message, so the name cannot be echoed in full somewhere else in it.
        EXPECT_LT(message.size(), 400u);
        EXPECT_NE(message.find(shown), std::string::npos) << message;
    }
    EXPECT_TRUE(Names(downloads).empty());
}

// A write killed between naming its temporary and putting it in place leaves
// it behind; the next write in that folder removes it, and nothing that has
// a name a call could give: not the user's files, not what the host itself
// wrote on request.
TEST_F(FileSystemModuleTest, TheNextWriteRemovesOnlyTheTemporariesOfKilledOnes) {
    ChooseFolder(downloads);
    // A name much like a temporary's, but one that a call may give. It has to survive the clean-up
    // in both rounds below and is read back at the end.
    EXPECT_EQ(Fs("writeFile", {".mine.ostrel-QQQQQQ", "precious"})["value"], "success");
    // The shape the clean-up looks for: ".~ostrel-" and twelve letters or digits. The files below
    // differ from it in their start, although one of them also contains "ostrel-".
    const std::string stale = ".~ostrel-Xy12zQ000000";
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"FileSystemModule", "writeFile"}, {"ReactConnector", "downloadData"}}) {
        SCOPED_TRACE(method);
        // Written anew in each round, since the call of the round before has removed it.
        std::ofstream(downloads / stale) << "half";
        std::ofstream(downloads / ".export.csv.ostrel-000000") << "the user's";
        std::ofstream(downloads / ".notes.txt.backup") << "the user's";
        Call(module, method, {"new.txt", "x"});
        EXPECT_EQ(Answer()["type"], "resolve");
        EXPECT_EQ(Names(downloads), (std::vector<std::string>{".export.csv.ostrel-000000", ".mine.ostrel-QQQQQQ",
                                                              ".notes.txt.backup", "new.txt"}));
        // Removed so that the second module starts from the same folder as the first.
        fs::remove(downloads / "new.txt");
    }
    EXPECT_EQ(Fs("readFile", {".mine.ostrel-QQQQQQ"})["value"], "precious");
    // The temporaries' own shape is no name a call can give.
    for (const auto& [module, method] : std::vector<std::pair<std::string, std::string>>{
             {"FileSystemModule", "writeFile"}, {"ReactConnector", "downloadData"}}) {
        Call(module, method, {stale, "x"});
        EXPECT_EQ(Answer()["type"], "reject") << method;
    }
    // Refused before anything was created: the name was free, as the last write had cleaned it up.
    EXPECT_FALSE(fs::exists(downloads / stale));
}

// A subfolder swapped for a link to an outside folder, over and over while
// it is read: no answer ever carries the outside file.
TEST_F(FileSystemModuleTest, AFolderSwappedForALinkWhileItIsReadNeverLeadsOutside) {
    ChooseFolder(downloads);
    fs::create_directories(downloads / "sub");
    std::ofstream(downloads / "sub" / "secret.txt") << "inside";
    std::ofstream(outside / "secret.txt") << "outside";
    // The swap partner lies in the same folder. Exchanging the two names is a single step, so
    // "sub" exists at every moment, either as the real folder or as the link.
    fs::create_symlink(outside, downloads / "swap");
    const fs::path sub = downloads / "sub";
    const fs::path swap = downloads / "swap";
    std::atomic<bool> reading{true};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        // The upper bound ends the thread even if the flag is never cleared.
        for (int i = 0; i < 10'000'000 && reading; ++i) {
            if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int inside = 0;
    int leaked = 0;
    for (int i = 0; i < 400; ++i) {
        const Json answer = Fs("readFile", {"sub/secret.txt"});
        // A refusal is a proper answer when the link happens to be in place; only the contents of
        // resolved answers count.
        if (answer["type"] != "resolve") continue;
        ++(answer["value"] == "inside" ? inside : leaked);
    }
    // The thread uses this test's locals by reference, so it is stopped and joined before they go
    // out of scope and before the counts are checked.
    reading = false;
    swapper.join();
    EXPECT_EQ(leaked, 0);
    // Without one successful swap the test would have proved nothing.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(Bytes(outside / "secret.txt"), "outside");
}

// The picked folder is the folder the pick named (a link picked is the
// user's choice); another folder or a link put in its place later is refused
// as a folder that is gone, and nothing is read or written there.
TEST_F(FileSystemModuleTest, AFolderPutInThePickedOnesPlaceIsRefused) {
    const fs::path picked = folder / "picked";
    // The pick is a link to the download folder, so the first write has to arrive there.
    fs::create_symlink(downloads, picked);
    ChooseFolder(picked);
    EXPECT_EQ(Fs("writeFile", {"a.txt", "mine"})["value"], "success");
    EXPECT_EQ(Bytes(downloads / "a.txt"), Bom + std::string("mine"));
    std::ofstream(outside / "a.txt") << "outside";
    // Applied one after the other to the same path: first a link to the outside folder, then an
    // empty real folder. fs::remove takes away only the link, not the folder behind it.
    const std::vector<std::function<void()>> replacements{
        [&] {
            fs::remove(picked);
            fs::create_symlink(outside, picked);
        },
        [&] {
            fs::remove(picked);
            fs::create_directory(picked);
        },
    };
    for (std::size_t r = 0; r < replacements.size(); ++r) {
        SCOPED_TRACE(r);
        replacements[r]();
        // One call for each way into the folder, the log and the test action's storage included,
        // as each has to notice the change for itself.
        for (const auto& [module, method, args] : std::vector<std::tuple<std::string, std::string, Json>>{
                 {"FileSystemModule", "writeFile", {"a.txt", "x"}},
                 {"FileSystemModule", "readFile", {"a.txt"}},
                 {"FileSystemModule", "getFileList", Json::array()},
                 {"ReactConnector", "downloadData", {"b.txt", "x"}},
                 {"ReactConnector", "log", {"a line"}},
                 {"TestActionModule", "testUserStorageUnique", {"x"}},
             }) {
            SCOPED_TRACE(method);
            Call(module, method, args);
            const Json answer = Answer();
            EXPECT_EQ(answer["type"], "reject");
            EXPECT_NE(answer.value("message", std::string()).find("is not available"), std::string::npos) << answer;
        }
        EXPECT_EQ(Names(outside), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(Bytes(outside / "a.txt"), "outside");
        // symlink_status does not follow links, so this holds only in the second round, when a
        // real folder stands there. It must have stayed empty.
        if (fs::is_directory(fs::symlink_status(picked))) {
            EXPECT_TRUE(Names(picked).empty());
        }
    }
    // The folder first picked got nothing more either: the calls were refused, not sent on to the
    // old place.
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"a.txt"});
}

// Someone holds the folder locked for as long as they like: every file call
// still answers, after a bounded wait on the host's clock.
TEST_F(FileSystemModuleTest, AFolderLockedElsewhereDelaysNoCallWithoutEnd) {
    ChooseFolder(downloads);
    const Varnok::IO::FileDescriptor holder = Varnok::IO::OpenFolder(downloads);
    // An exclusive lock on the folder itself, held until the descriptor is closed at the end of
    // the test, so it never comes free while the calls run.
    ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
    for (const auto& [module, method, args] : std::vector<std::tuple<std::string, std::string, Json>>{
             {"FileSystemModule", "writeFile", {"a.txt", "x"}},
             {"ReactConnector", "downloadData", {"b.txt", "x"}},
             {"ReactConnector", "log", {"a line"}},
         }) {
        SCOPED_TRACE(method);
        Call(module, method, args);
        // The calls do not merely end, they succeed: after the wait the work is done without the
        // lock.
        EXPECT_EQ(Answer()["type"], "resolve");
    }
    // a.txt, b.txt and the file that the log call writes.
    EXPECT_EQ(Names(downloads).size(), 3u);
}

// Calls still waiting when the host stops are rejected, and then never write.
TEST_F(FileSystemModuleTest, CallsRejectedByAStopWriteNothing) {
    ChooseFolder(downloads);
    std::promise<void> release;
    // Shared, since three blocking tasks wait for the one promise.
    const auto released = release.get_future().share();
    // Occupies the ui queue with one task and the pool with two, so that the calls below are still
    // waiting when the bridge stops.
    for (auto* queue : {&ui, &pool, &pool}) queue->Post([released] { released.wait(); });
    for (const auto& [module, method, args] : std::vector<std::tuple<std::string, std::string, Json>>{
             {"FileSystemModule", "writeFile", {"a.txt", "x"}},
             {"ReactConnector", "downloadData", {"b.txt", "x"}},
             {"ReactConnector", "log", {"a line"}},
         }) {
        const Json line{{"type", "call"}, {"id", ++lastId}, {"module", module}, {"method", method}, {"args", args}};
        // Handed to the bridge as raw lines, each with a new id, because no answer can be waited
        // for while the queues are blocked.
        bridge.HandleLine(host, line.dump());
    }
    // The order matters: stopping first rejects the calls while they wait, and only then are the
    // queues let go. Idle gives the leftover tasks their turn, so a write that still happened
    // would show in the folder below.
    bridge.Stop("Stopped by the test.");
    release.set_value();
    Idle();
    const auto lines = Lines();
    int rejected = 0;
    for (const auto& line : lines) {
        if (line.value("type", "") != "reject") continue;
        // The callers get this fixed text, not the reason given to Stop.
        EXPECT_EQ(line["message"], "The host is shutting down.");
        ++rejected;
    }
    EXPECT_EQ(rejected, 3);
    EXPECT_TRUE(Names(downloads).empty());
}

// The listing is compared as exact text, so the indentation and the order count too.
TEST_F(FileSystemModuleTest, GetFileListNamesEveryFileAndTheFirstLevelFoldersIndented) {
    ChooseFolder(downloads);
    EXPECT_EQ(Fs("getFileList")["value"], "{\n  \"files\": [],\n  \"folders\": []\n}");
    fs::create_directories(downloads / "b" / "c");
    fs::create_directories(downloads / "a");
    std::ofstream(downloads / "top.txt") << "";
    std::ofstream(downloads / "b" / "c" / "top.txt") << "";
    std::ofstream(downloads / "a" / "x.csv") << "";
    std::ofstream(outside / "hidden.txt") << "";
    // Neither link may show up in the listing, nor the file behind the folder link.
    fs::create_symlink(outside, downloads / "linked");
    fs::create_symlink(outside / "hidden.txt", downloads / "hidden.txt");
    const std::string a = (downloads / "a").string();
    const std::string b = (downloads / "b").string();
    // Files are given by bare name, so "top.txt" appears twice, once for b/c and once for the
    // folder itself, whose own files come last. Folders are given by full path and sorted, a
    // before b although b was made first; "b/c" is missing because only the first level is listed.
    EXPECT_EQ(Fs("getFileList")["value"],
              "{\n  \"files\": [\n    \"x.csv\",\n    \"top.txt\",\n    \"top.txt\"\n  ],\n"
              "  \"folders\": [\n    \"" +
                  a + "\",\n    \"" + b + "\"\n  ]\n}");
}

}  // namespace
