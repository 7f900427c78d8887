/*
 * Turns the site's deadline setting into whole seconds, asked for on each call; "0" or "abc" gives
 * 900.
 */
#include "commands/base/CommandDeadline.hpp"

#include "core/text/StringExtensions.hpp"

namespace Varnok::Ostrel::Commands::CommandDeadline {

int64_t Seconds(const CommandEnvironment& environment) {
    const auto seconds = StringExtensions::ToInt64(environment.GetSettings()->Get(Setting));
    return seconds && *seconds > 0 ? *seconds : DefaultSeconds;
}

}  // namespace Varnok::Ostrel::Commands::CommandDeadline
