#pragma once
// An ILog that keeps every line with its level, for tests of what a component
// logs. Formats are kept unfilled.
#include <mutex>
#include <string>
#include <vector>

#include "core/services/ILog.hpp"
#include "core/services/LogLevel.hpp"

namespace Varnok::Testing {

class RecordingLog final : public Services::ILog {
public:
    using ILog::Debug;
    using ILog::Error;
    using ILog::Info;
    using ILog::Warn;

    void Debug(std::string_view message) override { Add(Services::Model::LogLevel::Debug, message); }
    void Debug(std::string_view format, std::span<const FormatArg>) override {
        Add(Services::Model::LogLevel::Debug, format);
    }
    void Error(std::string_view message) override { Add(Services::Model::LogLevel::Error, message); }
    void Error(std::string_view format, std::span<const FormatArg>) override {
        Add(Services::Model::LogLevel::Error, format);
    }
    void Error(std::string_view message, const std::exception&) override {
        Add(Services::Model::LogLevel::Error, message);
    }
    void Error(std::string_view format, const std::exception&, std::span<const FormatArg>) override {
        Add(Services::Model::LogLevel::Error, format);
    }
    void Info(std::string_view message) override { Add(Services::Model::LogLevel::Info, message); }
    void Info(std::string_view format, std::span<const FormatArg>) override {
        Add(Services::Model::LogLevel::Info, format);
    }
    void Warn(std::string_view message) override { Add(Services::Model::LogLevel::Warn, message); }
    void Warn(std::string_view format, std::span<const FormatArg>) override {
        Add(Services::Model::LogLevel::Warn, format);
    }

    struct Entry {
        Services::Model::LogLevel Level;
        std::string Text;
    };

    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }
    std::vector<std::string> DebugLines() const {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::string> lines;
        for (const auto& entry : entries_)
            if (entry.Level == Services::Model::LogLevel::Debug) lines.push_back(entry.Text);
        return lines;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.clear();
    }

private:
    void Add(Services::Model::LogLevel level, std::string_view text) {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back(Entry{level, std::string(text)});
    }

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace Varnok::Testing
