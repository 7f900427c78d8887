#pragma once
// The filtering logger: entries whose level the "VNK.LogLevel" setting lets
// through go to every appender in order, on the caller's thread. Error and
// Info always pass; Warn unless the level is Error or Info; Debug only at Debug.
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "core/services/ILog.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "core/services/LogEntry.hpp"

namespace Varnok::Services {

class CompositeLog final : public ILog {
public:
    using AppenderList = std::vector<std::shared_ptr<ILogAppender>>;

    // `appenders` is shared, not copied: AddAppender and the caller see one
    // list. Entries are stamped by `time` (the system clock when none).
    CompositeLog(std::shared_ptr<AppenderList> appenders, std::shared_ptr<ISettingsProvider> settings,
                 std::shared_ptr<ITimeProvider> time = nullptr);
    ~CompositeLog() override;

    void AddAppender(std::shared_ptr<ILogAppender> appender);

    void Write(Level level, std::string_view message, const std::exception* ex) override;
    // Fails with a missing-key error for a level outside Debug..Warn; an
    // appender's error reaches the caller and the remaining appenders are skipped.
    void Log(const Model::LogEntry& entry);

    // The most recently built composite log; null once it is gone.
    static ILog* Instance() { return instance_.load(); }
    static void SetInstance(ILog* log) { instance_.store(log); }

private:
    std::shared_ptr<AppenderList> appenders_;
    std::shared_ptr<ISettingsProvider> settings_;
    std::shared_ptr<ITimeProvider> time_;
    std::array<bool, 4> include_{};
    static std::atomic<ILog*> instance_;
};

}  // namespace Varnok::Services
