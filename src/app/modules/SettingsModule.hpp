#pragma once
// "SettingsModule": reads, reloads and changes the settings and answers with
// their JSON form. Each method runs to its end once begun; the host's methods
// run them one after another, in call order, on the pool, so a slow save
// never holds up the reading of calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/modules/ReactPromise.hpp"
#include "core/services/ThreadPool.hpp"

namespace Varnok::Ostrel::Modules {

class SettingsModule {
public:
    SettingsModule();
    // The host's module: its methods run on one serial queue on `pool`.
    explicit SettingsModule(Varnok::Services::ThreadPool& pool);

    void GetSettings(ReactPromise& promise);
    void RefreshSettings(ReactPromise& promise);
    // Every member is checked before any is set: a bad member changes nothing.
    void UpdateSettings(const std::optional<std::string>& json, ReactPromise& promise);
    // Replaces the whole set of switches.
    void UpdateFeatureFlags(const std::optional<std::string>& json, ReactPromise& promise);

    // Hands work to the module's queue, after the work handed before it; it
    // shares the queue, so it may outlive the module.
    std::function<void(std::function<void()>)> Queue() const;

private:
    class SerialQueue;
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace Varnok::Ostrel::Modules
