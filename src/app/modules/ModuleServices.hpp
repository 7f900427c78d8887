#pragma once
// What the modules share from the host: the pool for device work, the clock,
// the log and the local folder of the fake-data files.
#include <filesystem>
#include <functional>
#include <string>

#include "core/services/ThreadPool.hpp"
#include "app/modules/ReactPromise.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"

namespace Varnok::Ostrel::Modules {

struct ModuleServices {
    Services::ThreadPool& Pool;
    Services::IClock& Clock;
    Services::ILog& Log;
    std::filesystem::path LocalFolder;
};

// The common path of a device-facing operation: on a pool thread, the
// fake-data lookup under `methodName` (a canned text resolves and ends the
// call, its failure rejects), then `run`; whatever `run` raises rejects.
// An empty method name skips the lookup.
void ProcessCommand(ModuleServices& services, std::string methodName, std::shared_ptr<ReactPromise> promise,
                    std::function<void(ReactPromise& promise)> run);

}  // namespace Varnok::Ostrel::Modules
