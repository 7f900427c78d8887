#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.hpp"
#include "settings/SettingsStore.hpp"
#include "support/process/KilledChild.hpp"

using Varnok::Ostrel::Models::SettingsStore;
namespace fs = std::filesystem;

namespace {

// A settings text whose length gives away a cut: save `n` pads to its own
// size, `scale` times over (a long save is easy to kill halfway).
std::string Text(int n, std::size_t scale = 1) {
    return "{\n  \"n\": " + std::to_string(n) + ",\n  \"scale\": " + std::to_string(scale) + ",\n  \"pad\": \"" +
           std::string(scale * (1000 + (n % 7) * 5000), 'p') + "\"\n}";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether `text` is whole: it parses and is exactly the text of its save.
bool Whole(const std::string& text) {
    const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    return !json.is_discarded() && json.contains("n") && json["n"].is_number_integer() && json.contains("scale") &&
           json["scale"].is_number_unsigned() && text == Text(json["n"].get<int>(), json["scale"].get<std::size_t>());
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory-backed when there is one: the saves sync, and this is about
        // what a reader or a killed writer sees, not about the disk.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "ostrel-store-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        SettingsStore::Configure(folder, [](std::string_view line) { ADD_FAILURE() << line; });
    }
    void TearDown() override {
        SettingsStore::Flush();
        SettingsStore::Configure({});
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder;
};

// The host's start makes no folder; its first save makes it, queued or waited for.
TEST_F(SettingsStoreTest, OnlyAWriteMakesTheLocalFolder) {
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waited for" : "queued");
        const fs::path local = folder / (wait ? "waited" : "queued") / "ostrel";
        SettingsStore::Configure(local, [](std::string_view line) { ADD_FAILURE() << line; });
        EXPECT_FALSE(fs::exists(local.parent_path()));
        if (wait) {
            SettingsStore::WriteAndWait("Settings.json", Text(1));
        } else {
            SettingsStore::Write("Settings.json", Text(1));
            SettingsStore::Flush();
        }
        EXPECT_EQ(ReadAll(local / "Settings.json"), Text(1));
    }
}

TEST_F(SettingsStoreTest, AReaderDuringAThousandSavesSeesOnlyWholeTexts) {
    SettingsStore::WriteAtomically(folder / "settings.json", Text(0));
    std::atomic<bool> done{false};
    int reads = 0, broken = 0;
    std::thread reader([&] {
        while (!done) {
            ++reads;
            if (!Whole(ReadAll(folder / "settings.json"))) ++broken;
        }
    });
    for (int n = 1; n <= 1000; ++n) SettingsStore::Write("settings.json", Text(n));
    SettingsStore::Flush();
    done = true;
    reader.join();
    EXPECT_GT(reads, 1);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(ReadAll(folder / "settings.json"), Text(1000));
}

TEST_F(SettingsStoreTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    const fs::path path = folder / "settings.json";
    std::mt19937 random(20261227);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        SettingsStore::WriteAtomically(path, Text(round * 100, 16));
        // The kill lands inside the save after a random number of whole ones.
        const int whole = static_cast<int>(random() % 4);
        const auto killed = Varnok::Testing::KillAfterMarks(whole, std::chrono::microseconds(0),
                                                            [&](const std::function<void()>& saved) {
                                                                for (int n = round * 100 + 1;; ++n) {
                                                                    SettingsStore::WriteAtomically(path, Text(n, 16));
                                                                    saved();
                                                                }
                                                            });
        ASSERT_EQ(killed.Marks, whole);
        ASSERT_TRUE(WIFSIGNALED(killed.Status));

        EXPECT_TRUE(Whole(ReadAll(path)));
        SettingsStore::Configure(folder);
        EXPECT_EQ(Files(), std::vector<std::string>{"settings.json"});
    }
}

// Only what a killed save leaves is removed at start, whatever the process
// locale: in a Latin-1 locale <cctype> takes "\xE9" for a letter, and a file
// of the user's with it in the place of the random letters would go too. A
// dot name with six letters or digits after ".json." is anyone's to make,
// and the host's saves make none.
TEST_F(SettingsStoreTest, OnlyTheTemporariesOfSavesGoAtStartInAnyLocale) {
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    const char* latin1 = nullptr;
    for (const char* name : {"de_DE.ISO-8859-1", "en_US.ISO-8859-1", "fr_FR.ISO-8859-1", "de_DE", "en_US"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && std::isalnum(0xE9)) {
            latin1 = name;
            break;
        }
    }
    const std::vector<std::string> stale{".~ostrel-a1B2c3d4E5f6"};
    // A name a caller could give is never taken for a temporary.
    const std::vector<std::string> kept{".settings.json.AbC123",
                                        ".settings.json.a1\xE9"
                                        "2c3",
                                        ".settings.json.ab",
                                        ".notes.txt.a1B2c3",
                                        "settings.json",
                                        ".settings.json.ostrel-a1B2c3",
                                        ".~ostrel-a1B2c3d4E5\xE9"};
    for (const auto& name : stale) std::ofstream(folder / name) << "half";
    for (const auto& name : kept) std::ofstream(folder / name) << "kept";
    SettingsStore::Configure(folder);
    std::setlocale(LC_CTYPE, before.c_str());
    std::vector<std::string> files = Files();
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    if (latin1 == nullptr) GTEST_SKIP() << "no Latin-1 locale here: only the C locale was tried";
}

// A file kept aside goes to the first free name and never takes the place of
// a file there; with every name taken it stays where it is.
TEST_F(SettingsStoreTest, AFileKeptAsideTakesAFreeNameOrStaysWhereItIs) {
    const fs::path path = folder / "settings.json";
    std::ofstream(path) << "second";
    std::ofstream(folder / "settings.json.unreadable") << "first";
    std::ofstream(folder / "settings.json.unreadable.1") << "other";
    EXPECT_EQ(SettingsStore::KeepAside(path), folder / "settings.json.unreadable.2");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadAll(folder / "settings.json.unreadable"), "first");
    EXPECT_EQ(ReadAll(folder / "settings.json.unreadable.1"), "other");
    EXPECT_EQ(ReadAll(folder / "settings.json.unreadable.2"), "second");

    for (int i = 3; i <= SettingsStore::MostKeptAside; ++i)
        std::ofstream(folder / ("settings.json.unreadable." + std::to_string(i))) << i;
    std::ofstream(path) << "last";
    try {
        SettingsStore::KeepAside(path);
        ADD_FAILURE() << "kept aside past every name";
    } catch (const Varnok::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("are all taken"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(path), "last");
    EXPECT_EQ(ReadAll(folder / "settings.json.unreadable.2"), "second");
    for (int i = 3; i <= SettingsStore::MostKeptAside; ++i)
        EXPECT_EQ(ReadAll(folder / ("settings.json.unreadable." + std::to_string(i))), std::to_string(i));
    EXPECT_EQ(Files().size(), static_cast<std::size_t>(SettingsStore::MostKeptAside) + 2);
}

}  // namespace
