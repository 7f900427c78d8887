#pragma once
// Writes log lines in batches to hourly files "yyyy-MM-ddTHH-mm-ss.txt"
// (the UTC hour of the write) in the log folder, and deletes files of that
// naming older than the retention. Log only formats and appends under a
// short lock; the disk is written by one push at a time, started when a
// chunk fills or when the flush period passes.
//
// Lines are not given up lightly: a chunk whose write fails twice stays
// queued for the next push, and only when more than the pending bound is
// queued are the oldest lines dropped, with a line telling how many. Lines
// still pending when the appender is disposed are written first.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/BaseDisposable.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "core/services/LogEntry.hpp"

namespace Varnok::Services {

class FileLogAppender final : public BaseDisposable, public ILogAppender {
public:
    static constexpr const char* SettingsName = "FileLogAppender";
    static constexpr std::size_t DefaultMaxPendingLines = 10000;

    // Settings: "VNK.FileLogAppender.FlushFrequency" (ms, 60000),
    // "VNK.FileLogAppender.ChunckSize" (lines, 100), "...RetentionDays" (2),
    // "...Location" (the folder "Logs" beside the program).
    FileLogAppender(std::shared_ptr<ILogFormatter> formatter, std::shared_ptr<ISettingsProvider> settings,
                    IClock& clock = SystemClock::Instance(), std::shared_ptr<ITimeProvider> time = nullptr,
                    std::size_t maxPendingLines = DefaultMaxPendingLines);
    ~FileLogAppender() override;

    void Log(const Model::LogEntry& entry) override;

    // The file name for a moment: its UTC hour, "2024-03-05T14-00-00.txt".
    static std::string FileNameFor(const DateTime& utcNow);
    const std::filesystem::path& FileLocation() const { return fileLocation_; }
    std::int64_t FlushFrequency() const { return flushFrequency_; }
    std::int32_t ChunkSize() const { return chunkSize_; }
    std::int32_t RetentionDays() const { return retentionDays_; }
    // Returns once a push that Log started has finished.
    void WaitForPush();

private:
    struct LogChunk {
        std::deque<std::string> Lines;
        std::int32_t Retries = 0;
    };

    void ForceLogs();
    void StartPushTask();
    void PushLogs(bool rearm);
    bool WriteHead(const std::shared_ptr<LogChunk>& chunk);
    void TrimQueue();
    void Purge();
    void StopTimer();
    void ArmTimer();
    std::string Line(const Model::LogEntry& entry);
    void DisposeManaged() override;

    std::shared_ptr<ILogFormatter> formatter_;
    IClock& clock_;
    std::shared_ptr<ITimeProvider> time_;
    std::size_t maxPendingLines_;

    std::int64_t flushFrequency_;
    std::int32_t chunkSize_;
    std::int32_t retentionDays_;
    std::filesystem::path fileLocation_;

    std::mutex logChunksLocker_;
    std::shared_ptr<LogChunk> currentChunk_;
    std::deque<std::shared_ptr<LogChunk>> logChunks_;
    std::shared_ptr<LogChunk> dropNote_;
    std::size_t droppedLines_ = 0;

    std::atomic<bool> flushing_{false};
    std::atomic<bool> closing_{false};
    std::optional<DateTime> lastPurge_;

    std::mutex timerLock_;
    std::unique_ptr<ITimer> timer_;
    std::mutex taskLock_;
    std::future<void> pushTask_;
};

}  // namespace Varnok::Services
