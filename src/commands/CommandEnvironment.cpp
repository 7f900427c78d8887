/*
 * Prefers the injected settings and time source; without them it makes a default on each call, so
 * two calls to GetSettings return two separate providers.
 */
#include "commands/CommandEnvironment.hpp"

#include "core/services/DateTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"

namespace Varnok::Ostrel::Commands {

std::shared_ptr<Services::ISettingsProvider> CommandEnvironment::GetSettings() const {
    if (Settings) return Settings;
    return std::make_shared<Services::InlineSettingsProvider>();
}

DateTime CommandEnvironment::UtcNow() const {
    if (Time) return Time->UtcNow();
    return Services::DateTimeProvider().UtcNow();
}

}  // namespace Varnok::Ostrel::Commands
