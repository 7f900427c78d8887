#pragma once
// The logger every protocol, channel and session takes.
//
// A logger implements one operation, Write, which receives each entry with
// its text final. The forms callers use are helpers over it. Messages are
// texts: a logger that was handed an arbitrary object logs its text, so the
// object forms and the text forms are one operation here. The forms with
// arguments take a composite format ("Retrying at index {0}") and fill it as
// Text::FormatComposite does; a form without arguments writes its text as it
// is, braces and all.
#include <array>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "core/Exceptions.hpp"
#include "core/services/LogLevel.hpp"
#include "core/text/CompositeFormat.hpp"

namespace Varnok::Services {

class ILog {
public:
    using Level = Model::LogLevel;

    virtual ~ILog() = default;

    // One entry; `ex` is the error it reports, when there is one.
    virtual void Write(Level level, std::string_view message, const std::exception* ex) = 0;

    void Debug(std::string_view message) { Write(Level::Debug, message, nullptr); }
    void Debug(std::string_view format, std::span<const FormatArg> args) {
        WriteFormatted(Level::Debug, format, args, nullptr);
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Debug(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        WriteFormatted(Level::Debug, format, list, nullptr);
    }

    void Error(std::string_view message) { Write(Level::Error, message, nullptr); }
    void Error(std::string_view format, std::span<const FormatArg> args) {
        WriteFormatted(Level::Error, format, args, nullptr);
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Error(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        WriteFormatted(Level::Error, format, list, nullptr);
    }
    void Error(std::string_view message, const std::exception& ex) { Write(Level::Error, message, &ex); }
    void Error(std::string_view format, const std::exception& ex, std::span<const FormatArg> args) {
        WriteFormatted(Level::Error, format, args, &ex);
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Error(std::string_view format, const std::exception& ex, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        WriteFormatted(Level::Error, format, list, &ex);
    }

    void Info(std::string_view message) { Write(Level::Info, message, nullptr); }
    void Info(std::string_view format, std::span<const FormatArg> args) {
        WriteFormatted(Level::Info, format, args, nullptr);
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Info(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        WriteFormatted(Level::Info, format, list, nullptr);
    }

    void Warn(std::string_view message) { Write(Level::Warn, message, nullptr); }
    void Warn(std::string_view format, std::span<const FormatArg> args) {
        WriteFormatted(Level::Warn, format, args, nullptr);
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Warn(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        WriteFormatted(Level::Warn, format, list, nullptr);
    }

private:
    // A bad format must not turn a log call into a failure of the operation
    // that logs, so such an entry keeps its format unfilled.
    void WriteFormatted(Level level, std::string_view format, std::span<const FormatArg> args,
                        const std::exception* ex) {
        // A log entry never fails for its format: what cannot be filled keeps
        // the format with the arguments joined after it.
        Write(level, Text::FormatCompositeOrJoin(format, args), ex);
    }
};

}  // namespace Varnok::Services
