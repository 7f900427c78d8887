#include "commands/CommandEnvironment.hpp"

#include "core/services/InlineSettingsProvider.hpp"

namespace Varnok::Ostrel::Commands {

std::shared_ptr<Services::ISettingsProvider> CommandEnvironment::GetSettings() const {
    if (Settings) return Settings;
    return std::make_shared<Services::InlineSettingsProvider>();
}

}  // namespace Varnok::Ostrel::Commands
