#pragma once
// What a command needs beyond its channel: the clock every pause and time-out
// runs on, and the library settings the Vor sign-on reads.
#include <memory>

#include "core/services/Clock.hpp"
#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Ostrel::Commands {

struct CommandEnvironment {
    Services::IClock* Clock = &Services::SystemClock::Instance();
    // None: an empty provider (a Vor endpoint then cannot be signed on).
    std::shared_ptr<Services::ISettingsProvider> Settings;

    Services::IClock& GetClock() const { return *Clock; }
    std::shared_ptr<Services::ISettingsProvider> GetSettings() const;
};

}  // namespace Varnok::Ostrel::Commands
