/*
 * Drops each message and its exception, whatever the level.
 */
#include "core/services/NoLog.hpp"

namespace Varnok::Services {

void NoLog::Write(Level, std::string_view, const std::exception*) {}

}  // namespace Varnok::Services
