#pragma once
// One logged call, and the two seams of log composition: an appender takes
// entries, a formatter turns one into text.
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"
#include "core/services/LogLevel.hpp"
#include "core/text/CompositeFormat.hpp"

namespace Varnok::Services::Model {

struct LogEntry {
    LogLevel Level;
    // None for a null message.
    std::optional<std::string> Message;
    // The full text of the error logged with the message, when there was one.
    std::optional<std::string> Exception;
    DateTime Time;

    LogEntry(LogLevel level, std::optional<std::string> message, DateTime time)
        : Level(level), Message(std::move(message)), Time(time) {}
    // A format that does not fit its arguments keeps the format text followed
    // by the arguments' texts joined by ",".
    LogEntry(LogLevel level, std::string_view format, std::span<const FormatArg> args, DateTime time)
        : Level(level), Message(Text::FormatCompositeOrJoin(format, args)), Time(time) {}

    // The exception's type and message, as the formatters show it.
    static std::string ExceptionText(const std::exception& ex);
};

}  // namespace Varnok::Services::Model

namespace Varnok::Services {

class ILogAppender {
public:
    virtual ~ILogAppender() = default;
    virtual void Log(const Model::LogEntry& entry) = 0;
};

class ILogFormatter {
public:
    virtual ~ILogFormatter() = default;
    virtual std::string Transform(const Model::LogEntry& entry) = 0;
};

}  // namespace Varnok::Services
