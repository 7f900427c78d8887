#include "core/services/NoLog.hpp"

namespace Varnok::Services {

void NoLog::Debug(std::string_view) {}
void NoLog::Debug(std::string_view, std::span<const FormatArg>) {}
void NoLog::Error(std::string_view) {}
void NoLog::Error(std::string_view, std::span<const FormatArg>) {}
void NoLog::Error(std::string_view, const std::exception&) {}
void NoLog::Error(std::string_view, const std::exception&, std::span<const FormatArg>) {}
void NoLog::Info(std::string_view) {}
void NoLog::Info(std::string_view, std::span<const FormatArg>) {}
void NoLog::Warn(std::string_view) {}
void NoLog::Warn(std::string_view, std::span<const FormatArg>) {}

}  // namespace Varnok::Services
