/*
 * Writes log lines through the connector and checks the day file they land in, its text and how
 * each promise settles. A test creates a connector, logs through it and destroys it; destruction
 * lets the queued writes finish, so files and outcomes are read only after that. The fixture
 * supplies a fixed clock and time zone, which determine the file name and time stamp, and a
 * settings token that moves the log from the local folder to a chosen one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/modules/ReactConnector.hpp"
#include "app/services/ApplicationLog.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/ThreadPool.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/core/TimeZone.hpp"

using namespace Varnok::Ostrel;
using Modules::ReactConnector;
namespace fs = std::filesystem;

namespace {

// Member order matters: services is initialised from pool, clock and log, so they are declared
// before it.
class ConnectorLogsTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so that one has to be called by hand before
        // folder is used.
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
        downloads = folder / "Downloads";
        fs::create_directory(downloads);
    }

    // The platform gets a pointer to the fixture's time, so a later change of FixedTime reaches
    // connectors that already exist.
    std::unique_ptr<ReactConnector> Connector() {
        ReactConnector::Platform platform;
        platform.Time = &time;
        return std::make_unique<ReactConnector>(services, Modules::DeviceCommandContext{}, std::move(platform));
    }
    void ChooseDownloads() {
        auto values = HostServices::Settings::Values();
        // Held until the function returns, so the token is written under the settings lock.
        std::lock_guard lock(HostServices::Settings::Lock());
        values->downloadFolderToken = downloads.string();
    }
    // The outcome may settle later on another thread, so look at it only once the connector is
    // gone. Each one is allocated on its own, which keeps the returned pointer valid when the
    // vector grows.
    Testing::Outcome* Log(ReactConnector& connector, std::optional<std::string> message) {
        outcomes.push_back(std::make_unique<Testing::Outcome>());
        connector.Log(message, outcomes.back()->Promise());
        return outcomes.back().get();
    }
    // A missing file reads as an empty string, the same as an empty one.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Varnok::Testing::ScopedTimeZone zone{Varnok::Testing::CentralEuropeanTime};
    // 2024-03-05 22:59:58 UTC is 23:59:58 in Central Europe.
    Varnok::Services::FixedTimeProvider time{Varnok::DateTime(2024, 3, 5, 22, 59, 58, 0, Varnok::DateTimeKind::Utc)};
    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    Modules::ModuleServices services{pool, clock, log, {}};
    fs::path downloads;
    std::vector<std::unique_ptr<Testing::Outcome>> outcomes;
};

TEST_F(ConnectorLogsTest, LinesGoToTheLocalFolderUntilAFolderIsChosenThenToIt) {
    auto connector = Connector();
    auto* first = Log(*connector, std::string("first"));
    // A missing message still writes a line: the time stamp, a colon and a space.
    auto* empty = Log(*connector, std::nullopt);
    connector.reset();  // the log's queue has run
    for (auto* outcome : {first, empty}) EXPECT_EQ(outcome->resolved, R"({"Status":2,"Error":null})");
    EXPECT_EQ(Read(folder / "ost.2024-03-05.log"), "2024-03-05 23:59:58: first\n2024-03-05 23:59:58: \n");

    ChooseDownloads();
    connector = Connector();
    Log(*connector, std::string("chosen"));
    // The old connector is destroyed in this assignment, so "chosen" is on disk before the clock
    // moves on.
    connector = Connector();
    // 23:00:01 UTC is 00:00:01 on 6 March in the zone set above, so the local date, not the UTC
    // one, picks the new file.
    time.FixedTime = Varnok::DateTime(2024, 3, 5, 23, 0, 1, 0, Varnok::DateTimeKind::Utc);
    Log(*connector, std::string("after midnight"));
    connector.reset();
    EXPECT_EQ(Read(downloads / "ost.2024-03-05.log"), "2024-03-05 23:59:58: chosen\n");
    EXPECT_EQ(Read(downloads / "ost.2024-03-06.log"), "2024-03-06 00:00:01: after midnight\n");
    // The earlier file stays where it was, untouched.
    EXPECT_EQ(Read(folder / "ost.2024-03-05.log"), "2024-03-05 23:59:58: first\n2024-03-05 23:59:58: \n");
}

// The host's start makes no local folder: the first line written there makes it.
TEST_F(ConnectorLogsTest, TheFirstLineMakesTheLocalFolder) {
    // Two levels are missing here, data and ostrel, and both have to be created.
    services.LocalFolder = folder / "data" / "ostrel";
    auto connector = Connector();
    auto* line = Log(*connector, std::string("first"));
    connector.reset();
    EXPECT_EQ(line->resolved, R"({"Status":2,"Error":null})");
    EXPECT_EQ(Read(services.LocalFolder / "ost.2024-03-05.log"), "2024-03-05 23:59:58: first\n");
}

TEST_F(ConnectorLogsTest, CallsAreAppendedInCallOrderOffTheCallingThread) {
    ChooseDownloads();
    std::string expected;
    {
        auto connector = Connector();
        // The pool has two threads, so 200 quick calls would show lines changing places if writes
        // were not kept in order.
        for (int i = 0; i < 200; ++i) {
            Log(*connector, std::to_string(i));
            expected += "2024-03-05 23:59:58: " + std::to_string(i) + "\n";
        }
    }
    EXPECT_EQ(Read(downloads / "ost.2024-03-05.log"), expected);
    for (const auto& outcome : outcomes) EXPECT_EQ(outcome->settles, 1);

    std::thread::id answeredOn;
    auto promise = std::make_shared<Modules::ReactPromise>(
        [&](const std::string&) { answeredOn = std::this_thread::get_id(); }, [](const Modules::ReactError&) {});
    // The temporary connector is destroyed at the end of this statement, so its queue has run
    // before the promise and answeredOn are read.
    Connector()->Log(std::string("elsewhere"), promise);
    EXPECT_TRUE(promise->Settled());
    EXPECT_NE(answeredOn, std::this_thread::get_id());
}

TEST_F(ConnectorLogsTest, AnExistingFileIsAppendedToAndAMessageIsWrittenAsGiven) {
    std::ofstream(folder / "ost.2024-03-05.log", std::ios::binary) << "older line\n";
    {
        auto connector = Connector();
        // Quotes are not escaped and the two UTF-8 bytes of the accented letter come through
        // unchanged.
        Log(*connector, std::string("a: b \"c\" \xC3\xA9"));
    }
    EXPECT_EQ(Read(folder / "ost.2024-03-05.log"), "older line\n2024-03-05 23:59:58: a: b \"c\" \xC3\xA9\n");
}

TEST_F(ConnectorLogsTest, AChosenFolderThatIsGoneRejectsAndCreatesNothing) {
    ChooseDownloads();
    // The token was stored while the folder existed and now names nothing. The write must neither
    // recreate it nor fall back to the local folder.
    fs::remove(downloads);
    Testing::Outcome* outcome;
    {
        auto connector = Connector();
        outcome = Log(*connector, std::string("lost"));
    }
    // Stops the test here on failure, since the next line dereferences the rejection.
    ASSERT_TRUE(outcome->rejected);
    EXPECT_FALSE(outcome->rejected->Code);
    EXPECT_FALSE(fs::exists(downloads));
    EXPECT_FALSE(fs::exists(folder / "ost.2024-03-05.log"));
}

// The day's log is appended to only when it is a regular file of the folder:
// not through a link (whose target may lie anywhere, or not exist yet) and
// not into a FIFO, which would hold the UI queue (here one with a reader, so
// that writing would not wait).
TEST_F(ConnectorLogsTest, ADayLogThatIsNoRegularFileIsRefusedAndNothingIsWrittenThroughIt) {
    const fs::path day = folder / "ost.2024-03-05.log";
    const fs::path target = folder / "outside" / "target.log";
    fs::create_directory(target.parent_path());
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    const std::vector<Case> cases{
        {"link",
         [&] {
             std::ofstream(target) << "kept\n";
             fs::create_symlink(target, day);
         },
         "'" + day.string() + "' is a link, which is not followed."},
        {"dangling link", [&] { fs::create_symlink(target, day); },
         "'" + day.string() + "' is a link, which is not followed."},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(day.c_str(), 0644), 0); }, "'" + day.string() + "' is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file left by the link case, so that the dangling link really has no target;
        // removing an absent file is no error.
        fs::remove(target);
        c.make();
        // O_NONBLOCK lets the open of a FIFO return without a writer. For the link this opens the
        // target, and for the dangling link it fails, leaving reader empty.
        const Varnok::IO::FileDescriptor reader(::open(day.c_str(), O_RDONLY | O_NONBLOCK));
        Testing::Outcome* outcome;
        {
            auto connector = Connector();
            outcome = Log(*connector, std::string("line"));
        }
        ASSERT_TRUE(outcome->rejected);
        EXPECT_EQ(outcome->rejected->Message, c.message);
        // For the dangling link, "none" shows that logging did not create the target.
        EXPECT_EQ(fs::exists(target) ? Read(target) : "none", c.name == std::string("link") ? "kept\n" : "none");
        if (reader) {
            char byte;
            // The FIFO gives 0, end of file, because nothing was written and no writer holds it
            // open. The link gives 1, the first byte of "kept".
            EXPECT_EQ(::read(reader.Get(), &byte, 1), c.name == std::string("FIFO") ? 0 : 1);
        }
        // Removes the link itself, not its target, and frees the name for the next case.
        fs::remove(day);
    }
}

TEST(ApplicationLogNames, FileNameAndLineFollowTheLocalDate) {
    // The single-digit hour, minute and second show the padding: 7, 5, 9 becomes 07:05:09.
    const Varnok::DateTime local(2024, 12, 31, 7, 5, 9);
    EXPECT_EQ(HostServices::ApplicationLog::LogFileName(local), "ost.2024-12-31.log");
    EXPECT_EQ(HostServices::ApplicationLog::Line(local, "x"), "2024-12-31 07:05:09: x");
}

}  // namespace
