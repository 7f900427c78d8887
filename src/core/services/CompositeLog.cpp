/*
 * Decides once, at construction, which levels pass and stores the answer in a table indexed by
 * level. Write builds a stamped entry and hands it to Log, which consults the table and calls the
 * appenders. The newest instance also publishes itself through a static pointer that does not own
 * it.
 */
#include "core/services/CompositeLog.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"

namespace Varnok::Services {

using Model::LogLevel;

std::atomic<ILog*> CompositeLog::instance_{nullptr};

CompositeLog::CompositeLog(std::shared_ptr<AppenderList> appenders, std::shared_ptr<ISettingsProvider> settings,
                           std::shared_ptr<ITimeProvider> time)
    : appenders_(appenders ? std::move(appenders) : std::make_shared<AppenderList>()),
      settings_(std::move(settings)),
      time_(time ? std::move(time) : std::make_shared<DateTimeProvider>()) {
    // Warn applies when there are no settings, no such key or a text that does not parse. Later
    // changes to the setting have no effect on this object.
    LogLevel level = LogLevel::Warn;
    if (settings_) {
        if (const auto text = settings_->Get(std::string_view("VNK.LogLevel")))
            level = TryParseEnumValue<LogLevel>(*text, true).value_or(LogLevel::Warn);
    }
    // With level Info, for example, only Error and Info end up true.
    include_[static_cast<int>(LogLevel::Debug)] = level == LogLevel::Debug;
    include_[static_cast<int>(LogLevel::Error)] = true;
    include_[static_cast<int>(LogLevel::Info)] = true;
    include_[static_cast<int>(LogLevel::Warn)] = level == LogLevel::Debug || level == LogLevel::Warn;
    instance_.store(this);
}

CompositeLog::~CompositeLog() {
    // Clears the pointer only if it still names this object, so a newer log stays published. The
    // exchange overwrites its first argument on failure, hence the local copy.
    ILog* self = this;
    instance_.compare_exchange_strong(self, nullptr);
}

void CompositeLog::AddAppender(std::shared_ptr<ILogAppender> appender) { appenders_->push_back(std::move(appender)); }

void CompositeLog::Write(Level level, std::string_view message, const std::exception* ex) {
    // The time is read and the exception text built before the level is checked, so a filtered
    // entry costs this too.
    Model::LogEntry entry(level, std::string(message), time_->UtcNow());
    if (ex != nullptr) entry.Exception = Model::LogEntry::ExceptionText(*ex);
    Log(entry);
}

void CompositeLog::Log(const Model::LogEntry& entry) {
    const auto index = static_cast<std::int32_t>(entry.Level);
    if (index < 0 || index >= static_cast<std::int32_t>(include_.size())) throw KeyNotFoundException();
    if (!include_[static_cast<std::size_t>(index)]) return;
    for (const auto& appender : *appenders_) appender->Log(entry);
}

}  // namespace Varnok::Services

namespace Varnok::Services::Model {

std::string LogEntry::ExceptionText(const std::exception& ex) {
    // typeid on the reference gives the thrown object's real type, not std::exception.
    const char* mangled = typeid(ex).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The name is copied before the buffer is freed; if demangling fails, the raw name is used. A
    // std::runtime_error with "disk full" gives "std::runtime_error: disk full".
    std::string type = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    return type + ": " + ex.what();
}

}  // namespace Varnok::Services::Model
