#pragma once
// The logger every protocol, channel and session takes.
//
// Messages are texts: a logger that was handed an arbitrary object logs its
// text, so the object forms and the text forms are one operation here. The
// forms with arguments take a composite format ("Retrying at index {0}") and
// fill it as Text::FormatComposite does. The variadic forms are conveniences
// over the span forms; an implementation that overrides the virtual forms
// brings them back into view with `using ILog::Debug;` and so on.
#include <array>
#include <exception>
#include <span>
#include <string_view>

#include "core/text/CompositeFormat.hpp"

namespace Varnok::Services {

class ILog {
public:
    virtual ~ILog() = default;

    virtual void Debug(std::string_view message) = 0;
    virtual void Debug(std::string_view format, std::span<const FormatArg> args) = 0;
    virtual void Error(std::string_view message) = 0;
    virtual void Error(std::string_view format, std::span<const FormatArg> args) = 0;
    virtual void Error(std::string_view message, const std::exception& ex) = 0;
    virtual void Error(std::string_view format, const std::exception& ex, std::span<const FormatArg> args) = 0;
    virtual void Info(std::string_view message) = 0;
    virtual void Info(std::string_view format, std::span<const FormatArg> args) = 0;
    virtual void Warn(std::string_view message) = 0;
    virtual void Warn(std::string_view format, std::span<const FormatArg> args) = 0;

    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Debug(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        Debug(format, std::span<const FormatArg>(list));
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Error(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        Error(format, std::span<const FormatArg>(list));
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Error(std::string_view format, const std::exception& ex, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        Error(format, ex, std::span<const FormatArg>(list));
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Info(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        Info(format, std::span<const FormatArg>(list));
    }
    template <FormatArgument... A>
    requires(sizeof...(A) > 0) void Warn(std::string_view format, const A&... args) {
        const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
        Warn(format, std::span<const FormatArg>(list));
    }
};

}  // namespace Varnok::Services
