/*
 * Collects log entries in memory, in the order they arrive, for a test to read back. One mutex
 * guards the list, so other threads may write while the test reads. The readers return copies,
 * which later writes or a Clear leave unchanged.
 */
#pragma once
// An ILog that keeps every entry with its level, for tests of what a
// component logs.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/services/ILog.hpp"
#include "core/services/LogLevel.hpp"

namespace Varnok::Testing {

class RecordingLog final : public Services::ILog {
public:
    struct Entry {
        Services::Model::LogLevel Level;
        std::string Text;
        // The attached error's what(), when there was one.
        std::optional<std::string> Exception;
    };

    void Write(Level level, std::string_view message, const std::exception* ex) override {
        std::lock_guard<std::mutex> guard(mutex_);
        // The text and the error's what() are copied, because the view and the pointer need not be
        // valid after the call.
        entries_.push_back(
            Entry{level, std::string(message), ex ? std::optional<std::string>(ex->what()) : std::nullopt});
    }

    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }
    std::vector<std::string> Lines(Services::Model::LogLevel level) const {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::string> lines;
        for (const auto& entry : entries_)
            if (entry.Level == level) lines.push_back(entry.Text);
        return lines;
    }
    // Takes no lock of its own: Lines locks the mutex, which is not recursive.
    std::vector<std::string> DebugLines() const { return Lines(Services::Model::LogLevel::Debug); }
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace Varnok::Testing
