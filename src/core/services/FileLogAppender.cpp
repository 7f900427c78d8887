/*
 * Collects formatted lines into chunks in memory and appends them to hourly files from a push. Log
 * fills the current chunk and queues it when full; the timer queues a partly filled one. Either
 * way the caller that turns flushing_ from false to true runs the push, so one thread at a time
 * writes files, purges and touches lastPurge_. Chunks and the drop count are guarded by
 * logChunksLocker_, the timer by timerLock_ and the push task by taskLock_. Disposal closes the
 * timer first, then takes over flushing_ for a last push.
 */
#include "core/services/FileLogAppender.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/FileInfoExtensions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Services {

namespace fs = std::filesystem;
using Model::LogEntry;

namespace {

// Both names new files and parses old ones in Purge, so after a change here files named the former
// way would no longer be recognised and would stay.
constexpr const char* FileTimePattern = "yyyy-MM-ddTHH-mm-ss";

// Takes the folder from the Linux link to the running executable, so the default log folder does
// not depend on where the program was started. The working directory is only the fallback.
fs::path ProgramFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error && exe.has_parent_path()) return exe.parent_path();
    return fs::current_path(error);
}

}  // namespace

FileLogAppender::FileLogAppender(std::shared_ptr<ILogFormatter> formatter, std::shared_ptr<ISettingsProvider> settings,
                                 IClock& clock, std::shared_ptr<ITimeProvider> time, std::size_t maxPendingLines)
    : formatter_(std::move(formatter)),
      clock_(clock),
      time_(time ? std::move(time) : std::make_shared<DateTimeProvider>()),
      maxPendingLines_(std::max<std::size_t>(maxPendingLines, 1)),
      currentChunk_(std::make_shared<LogChunk>()) {
    if (!formatter_) throw ArgumentNullException("formatter");
    if (!settings) throw ArgumentNullException("settings");
    using StringExtensions::ToInt32;
    using StringExtensions::ToInt64;
    // A period below one millisecond would push without pause.
    flushFrequency_ = std::max<std::int64_t>(
        ToInt64(settings->Get(std::string_view("VNK.FileLogAppender.FlushFrequency"))).value_or(60000), 1);
    // At least 1: a setting of 0 or less makes every line a full chunk, and the cast to size_t in
    // Log never sees a negative number.
    chunkSize_ = std::max<std::int32_t>(
        ToInt32(settings->Get(std::string_view("VNK.FileLogAppender.ChunckSize"))).value_or(100), 1);
    retentionDays_ = ToInt32(settings->Get(std::string_view("VNK.FileLogAppender.RetentionDays"))).value_or(2);
    fileLocation_ =
        settings->Get(std::string_view("VNK.FileLogAppender.Location"), (ProgramFolder() / "Logs").string());
    // Comes last because the timer's callback uses the fields set above.
    ArmTimer();
}

// Disposal must start here: once the base destructor runs, the members are gone and the call would
// no longer reach this class's DisposeManaged.
FileLogAppender::~FileLogAppender() { DisposeOnDestruction(); }

std::string FileLogAppender::FileNameFor(const DateTime& utcNow) {
    // Cutting the ticks to the whole hour gives all writes within that hour the same name, so they
    // append to one file.
    const DateTime hour(utcNow.Ticks() - utcNow.Ticks() % TimeSpan::TicksPerHour, utcNow.Kind());
    return Text::FormatDate(hour, FileTimePattern) + ".txt";
}

std::string FileLogAppender::Line(const LogEntry& entry) {
    return Text::FullRoundTripDateText(entry.Time) + " " + formatter_->Transform(entry);
}

void FileLogAppender::Log(const LogEntry& entry) {
    // Formatted before the lock is taken, so a slow formatter does not hold up other logging
    // threads.
    std::string line = Line(entry);
    bool push = false;
    {
        std::lock_guard<std::mutex> guard(logChunksLocker_);
        currentChunk_->Lines.push_back(std::move(line));
        if (currentChunk_->Lines.size() >= static_cast<std::size_t>(chunkSize_)) {
            logChunks_.push_back(std::move(currentChunk_));
            currentChunk_ = std::make_shared<LogChunk>();
            push = true;
        }
    }
    if (!push) return;
    bool idle = false;
    // If a push is already running, no second one starts: its loop takes the new chunk, or, if it
    // has already found the queue empty, the chunk waits for a later push.
    if (flushing_.compare_exchange_strong(idle, true)) StartPushTask();
}

void FileLogAppender::StartPushTask() {
    std::lock_guard<std::mutex> guard(taskLock_);
    // The previous push has cleared `flushing_`: it is done or returning.
    if (pushTask_.valid()) pushTask_.wait();
    pushTask_ = std::async(std::launch::async, [this] { PushLogs(true); });
}

// Holds taskLock_ while waiting, so no new task can replace the future meanwhile. PushLogs must
// therefore never take taskLock_, or this wait would not end.
void FileLogAppender::WaitForPush() {
    std::lock_guard<std::mutex> guard(taskLock_);
    if (pushTask_.valid()) pushTask_.wait();
}

void FileLogAppender::ForceLogs() {
    {
        std::lock_guard<std::mutex> guard(logChunksLocker_);
        if (!currentChunk_->Lines.empty()) {
            logChunks_.push_back(std::move(currentChunk_));
            currentChunk_ = std::make_shared<LogChunk>();
        }
    }
    // A push under way takes the queue, and re-arms the timer when done.
    bool idle = false;
    if (flushing_.compare_exchange_strong(idle, true)) PushLogs(true);
}

// Writes chunks oldest first until the queue is empty or the head has failed twice. The caller
// must already have set flushing_; it is cleared here at the end.
void FileLogAppender::PushLogs(bool rearm) {
    StopTimer();
    bool gaveUp = false;
    for (;;) {
        std::shared_ptr<LogChunk> head;
        {
            std::lock_guard<std::mutex> guard(logChunksLocker_);
            if (logChunks_.empty()) break;
            head = logChunks_.front();
            // Counts attempts before writing: passes 1 and 2 write, and the third pass finds 3 > 2
            // and gives up. A failing push thus makes two attempts with 250 ms after each.
            if (++head->Retries > 2) {
                // Kept for the next push rather than dropped.
                head->Retries = 0;
                TrimQueue();
                gaveUp = true;
                break;
            }
        }
        if (!WriteHead(head)) clock_.Sleep(Milliseconds(250));
    }
    if (!gaveUp) {
        const DateTime now = time_->UtcNow();
        // Purges on the first successful push and then only when more than an hour has passed: 90
        // minutes is 0.0625 days, times 24 gives 1.5.
        if (!lastPurge_ || (now - *lastPurge_).TotalDays() * 24.0 > 1.0) {
            Purge();
            lastPurge_ = now;
        }
    }
    if (rearm) ArmTimer();
    // Must stay the last access to the object: DisposeManaged waits for this flag, and destruction
    // may follow as soon as it is cleared.
    flushing_ = false;
}

bool FileLogAppender::WriteHead(const std::shared_ptr<LogChunk>& chunk) {
    try {
        std::vector<std::string> lines;
        {
            // Lines are copied so that the disk is written without the lock and Log never waits
            // for it. The chunk keeps its lines until the write has succeeded.
            std::lock_guard<std::mutex> guard(logChunksLocker_);
            lines.assign(chunk->Lines.begin(), chunk->Lines.end());
        }
        const fs::path file = FileInfoExtensions::EnsureFileLocation(fileLocation_, FileNameFor(time_->UtcNow()));
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << text;
        // Flushed before the check, since an error such as a full disk may show only when the
        // buffer is written out.
        out.flush();
        if (!out) throw IOException(fmt::format("Could not write the log file '{}'.", file.string()));
        std::lock_guard<std::mutex> guard(logChunksLocker_);
        chunk->Lines.erase(chunk->Lines.begin(), chunk->Lines.begin() + static_cast<std::ptrdiff_t>(lines.size()));
        if (!logChunks_.empty() && logChunks_.front() == chunk) logChunks_.pop_front();
        // Once the note is on disk, its count has been reported and the next loss starts again
        // from zero.
        if (chunk == dropNote_) {
            dropNote_.reset();
            droppedLines_ = 0;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Called under the chunk lock.
void FileLogAppender::TrimQueue() {
    // The note is not counted, so it never pushes out a real line.
    std::size_t pending = 0;
    for (const auto& chunk : logChunks_)
        if (chunk != dropNote_) pending += chunk->Lines.size();
    if (pending <= maxPendingLines_) return;
    // The old note gives way to a new one with the running total: 30 lines dropped earlier and 100
    // now are reported as 130.
    if (dropNote_ && !logChunks_.empty() && logChunks_.front() == dropNote_) logChunks_.pop_front();
    while (pending > maxPendingLines_ && !logChunks_.empty()) {
        auto& oldest = logChunks_.front();
        // With a bound of 10000 and 10250 lines queued in chunks of 100, two whole chunks go and
        // then 50 lines of the third.
        const std::size_t excess = pending - maxPendingLines_;
        const std::size_t take = std::min(excess, oldest->Lines.size());
        oldest->Lines.erase(oldest->Lines.begin(), oldest->Lines.begin() + static_cast<std::ptrdiff_t>(take));
        pending -= take;
        droppedLines_ += take;
        if (oldest->Lines.empty()) logChunks_.pop_front();
    }
    const LogEntry note(Model::LogLevel::Warn,
                        fmt::format("{} log lines were dropped: the log folder '{}' could not be written.",
                                    droppedLines_, fileLocation_.string()),
                        time_->UtcNow());
    dropNote_ = std::make_shared<LogChunk>();
    // Line runs the formatter under the chunk lock here, so a formatter must not log to this
    // appender.
    dropNote_->Lines.push_back(Line(note));
    logChunks_.push_front(dropNote_);
}

void FileLogAppender::Purge() {
    try {
        const DateTime now = time_->UtcNow();
        std::vector<fs::path> expired;
        for (const fs::directory_entry& entry : fs::directory_iterator(fileLocation_)) {
            // Only the folder's own files: a link is never followed, nor deleted.
            if (!entry.is_regular_file() || entry.is_symlink()) continue;
            const fs::path& path = entry.path();
            if (path.extension().string() != ".txt") continue;
            std::string stem = path.filename().string();
            // Removes every ".txt", so "2024-03-05T14-00-00.txt.txt" also counts as a file of that
            // hour. Names that do not parse afterwards are left alone.
            for (auto at = stem.find(".txt"); at != std::string::npos; at = stem.find(".txt")) stem.erase(at, 4);
            const auto time = StringExtensions::ToDateTimeExact(stem, FileTimePattern);
            if (time && (now - *time).TotalDays() >= static_cast<double>(retentionDays_)) expired.push_back(path);
        }
        // Deleted only after the listing is complete, so the folder does not change under the
        // iterator.
        for (const fs::path& path : expired) fs::remove(path);
    } catch (...) {
        // A folder not made yet or a file that will not go: the next purge tries again.
    }
}

// The timer is taken out under the lock but stopped outside it, so Stop never runs with timerLock_
// held.
void FileLogAppender::StopTimer() {
    std::unique_ptr<ITimer> timer;
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        timer.swap(timer_);
    }
    if (timer) timer->Stop();
}

void FileLogAppender::ArmTimer() {
    if (closing_) return;
    auto timer = clock_.StartTimer(Milliseconds(flushFrequency_), Milliseconds(0), [this] { ForceLogs(); });
    std::unique_ptr<ITimer> old;
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        // Checked again because disposal may have begun while the timer was being started. If
        // closing_ is set just after this check, StopTimer waits for the lock and then finds the
        // stored timer.
        if (closing_) {
            old = std::move(timer);
        } else {
            old.swap(timer_);
            timer_ = std::move(timer);
        }
    }
    if (old) old->Stop();
}

// The order matters: closing_ keeps a running push from arming a new timer, and only then are the
// timer and the task ended. The last push gets the usual two attempts per chunk and does not
// re-arm.
void FileLogAppender::DisposeManaged() {
    closing_ = true;
    StopTimer();
    WaitForPush();
    // A timed push may still be running on the timer's thread.
    while (flushing_.exchange(true)) clock_.Sleep(Milliseconds(1));
    {
        std::lock_guard<std::mutex> guard(logChunksLocker_);
        if (!currentChunk_->Lines.empty()) {
            logChunks_.push_back(std::move(currentChunk_));
            currentChunk_ = std::make_shared<LogChunk>();
        }
    }
    PushLogs(false);
}

}  // namespace Varnok::Services
