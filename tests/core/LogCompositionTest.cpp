/*
 * Follows a log entry from the call to the file. CompositeLog drops entries by the configured
 * level, stamps the others with the time and passes them to its appenders, which format, count or
 * store them. FileLogAppender queues its lines and writes them to one file per hour when a chunk
 * is full, when its timer fires or when it is disposed. Two sources of time are kept apart here:
 * the fixed provider gives dates, and the manual clock drives timers and pauses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/core/ManualClock.hpp"
#include "../support/core/Utc.hpp"
#include "TempFolder.hpp"
#include "core/Exceptions.hpp"
#include "core/services/CompositeLog.hpp"
#include "core/services/FileLogAppender.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/services/LogAppenders.hpp"

using namespace Varnok;
using namespace Varnok::Services;
using Model::LogEntry;
using Model::LogLevel;
using Testing::ManualClock;
using Testing::TempFolder;
using Testing::Utc;

namespace {

class Recorder final : public ILogAppender {
public:
    void Log(const LogEntry& entry) override { entries.push_back(entry); }
    std::vector<LogEntry> entries;
};

// Logs one entry per level and returns the letters of those that got through, in the order of the
// calls and not of severity. A null argument leaves the setting out altogether.
std::string LevelsPassed(const char* configured) {
    auto settings = std::make_shared<InlineSettingsProvider>();
    if (configured != nullptr) settings->Add("VNK.LogLevel", configured);
    auto recorder = std::make_shared<Recorder>();
    CompositeLog log(std::make_shared<CompositeLog::AppenderList>(), settings);
    log.AddAppender(recorder);
    log.Debug("d");
    log.Error("e");
    log.Info("i");
    log.Warn("w");
    std::string passed;
    for (const auto& e : recorder->entries) passed += *e.Message;
    return passed;
}

// A newline at the very end does not produce an extra empty line, so the size is the number of
// lines written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(CompositeLogTest, LevelSettingFiltersEntries) {
    struct Case {
        const char* configured;
        const char* passed;
    };
    // Letter case does not matter. A missing setting and an unknown name both act like Warn, Info
    // lets through the same entries as Error, and numbers are accepted: "0" passes as much as
    // debug, "17" as little as Error.
    for (const Case& c :
         {Case{nullptr, "eiw"}, Case{"Warn", "eiw"}, Case{"info", "ei"}, Case{"INFO", "ei"}, Case{"Error", "ei"},
          Case{"debug", "deiw"}, Case{"0", "deiw"}, Case{"17", "ei"}, Case{"verbose", "eiw"}})
        EXPECT_EQ(LevelsPassed(c.configured), c.passed) << (c.configured ? c.configured : "(missing)");
}

TEST(CompositeLogTest, EntriesCarryTimeFormatFallbackAndException) {
    auto time = std::make_shared<FixedTimeProvider>(Utc(2024, 3, 5, 14, 30));
    auto appenders = std::make_shared<CompositeLog::AppenderList>();
    auto recorder = std::make_shared<Recorder>();
    appenders->push_back(recorder);
    {
        CompositeLog log(appenders, std::make_shared<InlineSettingsProvider>(), time);
        // Constructing the log makes it the instance, and its destruction at the end of the block
        // clears that again.
        EXPECT_EQ(CompositeLog::Instance(), &log);
        log.Warn("{0} and {1}", 1);
        log.Warn("value {0}", nullptr);
        log.Error("failed", InvalidOperationException("broken"));
        // A level without a known meaning is refused before it reaches an appender, which is why
        // three entries are counted below and not four.
        EXPECT_THROW(log.Log(LogEntry(static_cast<LogLevel>(7), "x", time->UtcNow())), KeyNotFoundException);
    }
    EXPECT_EQ(CompositeLog::Instance(), nullptr);
    ASSERT_EQ(recorder->entries.size(), 3u);
    // A format that does not fit keeps its text with the arguments after it.
    EXPECT_EQ(recorder->entries[0].Message, "{0} and {1}1");
    EXPECT_EQ(recorder->entries[0].Time, Utc(2024, 3, 5, 14, 30));
    // Where the format fits, a null argument becomes empty text. In the fallback it is written as
    // (null), and the arguments are joined with commas.
    EXPECT_EQ(recorder->entries[1].Message, "value ");
    EXPECT_EQ(recorder->entries[2].Exception, "Varnok::InvalidOperationException: broken");
    const std::array<FormatArg, 2> args{FormatArg(1), FormatArg(nullptr)};
    EXPECT_EQ(LogEntry(LogLevel::Warn, "{0} {1} {2}", args, DateTime()).Message, "{0} {1} {2}1,(null)");
}

TEST(LogAppendersTest, DefaultFormatConsoleLineAndErrorCount) {
    DefaultLogFormatter formatter;
    EXPECT_EQ(formatter.Transform(LogEntry(LogLevel::Error, "x", DateTime())), "Error x");
    EXPECT_EQ(formatter.Transform(LogEntry(LogLevel::Error, std::nullopt, DateTime())), "Error NULL");
    LogEntry withError(LogLevel::Warn, "w", DateTime());
    withError.Exception = "Varnok::IOException: gone";
    EXPECT_EQ(formatter.Transform(withError), "Warn w\nVarnok::IOException: gone");

    std::ostringstream out;
    ConsoleLogAppender console(std::make_shared<DefaultLogFormatter>(), out);
    console.Log(LogEntry(LogLevel::Info, "hello", Utc(2024, 3, 5, 14, 0, 1, 250)));
    EXPECT_EQ(out.str(), "2024-03-05T14:00:01.2500000Z Info hello\n");

    ManualClock clock;
    auto metric = std::make_shared<Model::CountMetric>("errors", "count", Model::Dimensions{}, 1000, false, clock);
    ErrorCountAppender counter(metric);
    counter.Log(LogEntry(LogLevel::Error, "e", DateTime()));
    counter.Log(LogEntry(LogLevel::Warn, "w", DateTime()));
    counter.Log(LogEntry(LogLevel::Error, "e", DateTime()));
    // The count becomes a sample once the clock has moved by the metric's 1000. The two errors
    // give 2.0, and the warning is not counted.
    clock.Advance(1000);
    EXPECT_EQ(metric->RetreiveSamples(), std::vector<double>{2.0});
}

class FileLogAppenderTest : public ::testing::Test {
protected:
    // Builds an appender on the fixture's clock and time, by default in the temporary folder. The
    // 3 passed last bounds the lines that are kept while writes fail. The caller's appender is
    // destroyed before the fixture's members, so the folder and the clock outlive it.
    std::unique_ptr<FileLogAppender> Make(std::int32_t chunkSize, std::filesystem::path location = {}) {
        auto settings = std::make_shared<InlineSettingsProvider>();
        settings->Add<FileLogAppender>("ChunckSize", chunkSize);
        settings->Add<FileLogAppender>("FlushFrequency", 1000);
        settings->Add<FileLogAppender>("Location", (location.empty() ? folder.Path() : location).string());
        return std::make_unique<FileLogAppender>(std::make_shared<DefaultLogFormatter>(), settings, clock, time, 3);
    }
    LogEntry Entry(const char* text) { return LogEntry(LogLevel::Info, text, time->UtcNow()); }

    TempFolder folder;
    ManualClock clock;
    // One second before a full hour, so a small step moves a write into the next hour's file.
    std::shared_ptr<FixedTimeProvider> time = std::make_shared<FixedTimeProvider>(Utc(2024, 3, 5, 14, 59, 59));
};

TEST_F(FileLogAppenderTest, SettingsDefaultsAndFileName) {
    auto settings = std::make_shared<InlineSettingsProvider>();
    // A chunk size of 0 is raised to 1, and a frequency that is not a number falls back to 60000.
    // The key has to be spelled as it is here for the value to be found.
    settings->Add("VNK.FileLogAppender.ChunckSize", "0").Add("VNK.FileLogAppender.FlushFrequency", "soon");
    FileLogAppender appender(std::make_shared<DefaultLogFormatter>(), settings, clock, time);
    EXPECT_EQ(appender.ChunkSize(), 1);
    EXPECT_EQ(appender.FlushFrequency(), 60000);
    EXPECT_EQ(appender.RetentionDays(), 2);
    EXPECT_EQ(appender.FileLocation().filename(), "Logs");
    EXPECT_EQ(FileLogAppender::FileNameFor(Utc(2024, 3, 5, 14, 0)), "2024-03-05T14-00-00.txt");
    EXPECT_EQ(FileLogAppender::FileNameFor(Utc(2024, 3, 5, 14, 59, 59, 999)), "2024-03-05T14-00-00.txt");
}

TEST_F(FileLogAppenderTest, TimedPushWritesToTheHourOfTheWrite) {
    // With room for 100 lines only the timer can cause the push. The date moves past the hour
    // before the timer fires, so the file is named after 15:00 while the line keeps the entry's
    // own 14:59:59.
    auto appender = Make(100);
    appender->Log(Entry("late"));
    time->FixedTime = Utc(2024, 3, 5, 15, 0, 1);
    clock.Advance(1000);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "2024-03-05T14-00-00.txt"));
    EXPECT_EQ(TempFolder::Read(folder.Path() / "2024-03-05T15-00-00.txt"), "2024-03-05T14:59:59.0000000Z Info late\n");
    // Re-armed: the next period pushes again.
    appender->Log(Entry("again"));
    clock.Advance(1000);
    EXPECT_EQ(Lines(TempFolder::Read(folder.Path() / "2024-03-05T15-00-00.txt")).size(), 2u);
}

TEST_F(FileLogAppenderTest, FullChunkPushesAndDisposalWritesWhatIsPending) {
    auto appender = Make(2);
    appender->Log(Entry("one"));
    appender->Log(Entry("two"));
    appender->WaitForPush();
    const auto file = folder.Path() / "2024-03-05T14-00-00.txt";
    EXPECT_EQ(Lines(TempFolder::Read(file)).size(), 2u);
    // One line is only half a chunk and the clock stands still, so nothing but Dispose can write
    // it. Dispose must also leave no timer running.
    appender->Log(Entry("three"));
    appender->Dispose();
    EXPECT_EQ(Lines(TempFolder::Read(file)).back(), "2024-03-05T14:59:59.0000000Z Info three");
    EXPECT_EQ(clock.ActiveTimers(), 0u);
}

TEST_F(FileLogAppenderTest, FailedWritesKeepLinesUpToTheBoundAndSayHowManyWereDropped) {
    // A file where the folder should be: every write fails.
    const auto blocker = folder.Write("blocker", "");
    auto appender = Make(1, blocker / "logs");
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        appender->Log(Entry(text));
        // Waiting after each line gives it a push of its own, so the lines fail one by one instead
        // of together.
        appender->WaitForPush();
    }
    std::filesystem::remove(blocker);
    appender->Dispose();
    const auto lines = Lines(TempFolder::Read(blocker / "logs" / "2024-03-05T14-00-00.txt"));
    // Five lines against a bound of three drop the oldest two, a and b. The notice about them
    // comes first, then c, d and e, which makes four lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Warn 2 log lines were dropped"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "2024-03-05T14:59:59.0000000Z Info c");
    EXPECT_EQ(lines[3], "2024-03-05T14:59:59.0000000Z Info e");
}

// Forwards to a manual clock and runs a step at each pause, to mend the log folder between two attempts.
class PauseHookClock final : public IClock {
public:
    explicit PauseHookClock(ManualClock& inner) : inner_(inner) {}
    Milliseconds Now() const override { return inner_.Now(); }
    // The hook runs before the inner sleep, so whatever it mends is in place for the attempt after
    // the pause. Only Sleep counts as a pause; WaitFor and timers are merely forwarded.
    void Sleep(Milliseconds duration) override {
        ++pauses;
        if (OnPause) OnPause();
        inner_.Sleep(duration);
    }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Milliseconds timeout,
                 const std::function<bool()>& pred) override {
        return inner_.WaitFor(lock, cv, timeout, pred);
    }
    std::unique_ptr<ITimer> StartTimer(Milliseconds due, Milliseconds period, std::function<void()> callback) override {
        return inner_.StartTimer(due, period, std::move(callback));
    }
    std::function<void()> OnPause;
    int pauses = 0;

private:
    ManualClock& inner_;
};

TEST_F(FileLogAppenderTest, AChunkThatFailsOnceIsWrittenAndOneThatFailsTwiceStaysQueued) {
    const auto blocker = folder.Write("blocker", "");
    const auto file = blocker / "logs" / "2024-03-05T14-00-00.txt";
    PauseHookClock hooked(clock);
    auto settings = std::make_shared<InlineSettingsProvider>();
    settings->Add<FileLogAppender>("ChunckSize", 1);
    settings->Add<FileLogAppender>("Location", (blocker / "logs").string());
    FileLogAppender appender(std::make_shared<DefaultLogFormatter>(), settings, hooked, time);

    // Two failed attempts end the push, and the chunk waits for the next one.
    appender.Log(Entry("twice"));
    appender.WaitForPush();
    // Each failed attempt is followed by a pause, so two failures make two. In the second push
    // only the first attempt fails, which brings the total to 3.
    EXPECT_EQ(hooked.pauses, 2);
    EXPECT_FALSE(std::filesystem::exists(file));

    // One failed attempt: the pause mends the folder, and the second attempt writes both chunks.
    hooked.OnPause = [&] { std::filesystem::remove(blocker); };
    appender.Log(Entry("once"));
    appender.WaitForPush();
    EXPECT_EQ(hooked.pauses, 3);
    EXPECT_EQ(Lines(TempFolder::Read(file)), (std::vector<std::string>{"2024-03-05T14:59:59.0000000Z Info twice",
                                                                       "2024-03-05T14:59:59.0000000Z Info once"}));
    appender.Dispose();
}

TEST_F(FileLogAppenderTest, PurgeDeletesOnlyOldTimestampFilesOfTheFolder) {
    TempFolder outside;
    const auto target = outside.Write("2020-01-01T00-00-00.txt", "keep");
    // The current time is 2024-03-05 14:59:59 and two days are kept, so this file lies exactly on
    // the limit and is deleted. The next one is a single second younger and stays.
    folder.Write("2024-03-03T14-59-59.txt", "exactly two days");
    folder.Write("2024-03-03T15-00-00.txt", "younger");
    folder.Write("notes.txt", "not a time stamp");
    folder.Write("2020-01-01T00-00-00.TXT", "other case");
    folder.Write("2020-01-01T00-00-00.log", "other extension");
    // The link's own name is an old time stamp, yet neither the link nor the file it points to may
    // be deleted.
    std::filesystem::create_symlink(target, folder.Path() / "2020-01-02T00-00-00.txt");
    auto appender = Make(1);
    appender->Log(Entry("x"));
    // The purge comes with the push that this single line sets off, so the folder can be checked
    // only after waiting for it.
    appender->WaitForPush();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "2024-03-03T14-59-59.txt"));
    for (const char* kept : {"2024-03-03T15-00-00.txt", "notes.txt", "2020-01-01T00-00-00.TXT",
                             "2020-01-01T00-00-00.log", "2024-03-05T14-00-00.txt"})
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / kept)) << kept;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "2020-01-02T00-00-00.txt"));
    EXPECT_EQ(TempFolder::Read(target), "keep");
}
