#pragma once
#include "core/services/ILog.hpp"

namespace Varnok::Services {

// The logger handed wherever an ILog is wanted and nothing should be written.
// It does not even format its arguments, so a bad format costs nothing here.
class NoLog final : public ILog {
public:
    using ILog::Debug;
    using ILog::Error;
    using ILog::Info;
    using ILog::Warn;

    void Debug(std::string_view message) override;
    void Debug(std::string_view format, std::span<const FormatArg> args) override;
    void Error(std::string_view message) override;
    void Error(std::string_view format, std::span<const FormatArg> args) override;
    void Error(std::string_view message, const std::exception& ex) override;
    void Error(std::string_view format, const std::exception& ex, std::span<const FormatArg> args) override;
    void Info(std::string_view message) override;
    void Info(std::string_view format, std::span<const FormatArg> args) override;
    void Warn(std::string_view message) override;
    void Warn(std::string_view format, std::span<const FormatArg> args) override;
};

}  // namespace Varnok::Services
