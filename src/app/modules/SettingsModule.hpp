#pragma once
// "SettingsModule": reads, reloads and changes the settings and answers with
// their JSON form. Each method runs to its end once begun; the host's methods
// run them one after another, in call order, on the pool, so a slow save
// never holds up the reading of calls.
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/modules/ReactPromise.hpp"

namespace Varnok::Ostrel::Modules {

class SettingsModule {
public:
    void GetSettings(ReactPromise& promise);
    void RefreshSettings(ReactPromise& promise);
    // Every member is checked before any is set: a bad member changes nothing.
    void UpdateSettings(const std::optional<std::string>& json, ReactPromise& promise);
    // Replaces the whole set of switches.
    void UpdateFeatureFlags(const std::optional<std::string>& json, ReactPromise& promise);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services);
};

}  // namespace Varnok::Ostrel::Modules
