#pragma once
// What a command needs beyond its channel: the clock every pause and time-out
// runs on, the library settings the Vor sign-on reads, and the calendar time
// a device's clock is compared with.
#include <memory>

#include "core/services/Clock.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"

namespace Varnok::Ostrel::Commands {

struct CommandEnvironment {
    Services::IClock* Clock = &Services::SystemClock::Instance();
    // None: an empty provider (a Vor endpoint then cannot be signed on).
    std::shared_ptr<Services::ISettingsProvider> Settings;
    // None: the system's UTC time.
    std::shared_ptr<const Services::ITimeProvider> Time;

    Services::IClock& GetClock() const { return *Clock; }
    std::shared_ptr<Services::ISettingsProvider> GetSettings() const;
    DateTime UtcNow() const;
};

}  // namespace Varnok::Ostrel::Commands
