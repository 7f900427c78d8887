#pragma once
// How long one device operation may hold the port, from the site's settings:
// the long endpoint operations end there, and a command whose device asks to
// be waited for longer refuses at once.
#include <cstdint>
#include <string_view>

#include "commands/CommandEnvironment.hpp"

namespace Varnok::Ostrel::Commands::CommandDeadline {

// Whole seconds.
inline constexpr std::string_view Setting = "VNK.AsyncIrCommand.Deadline";
inline constexpr int64_t DefaultSeconds = 900;

// A setting that is no positive number leaves the default in force.
int64_t Seconds(const CommandEnvironment& environment);

}  // namespace Varnok::Ostrel::Commands::CommandDeadline
