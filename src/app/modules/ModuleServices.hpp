#pragma once
// What the modules share from the host: the pool for device work, the clock,
// the log and the local folder of the fake-data files.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/host/HostRequests.hpp"
#include "app/host/ShutdownSignal.hpp"
#include "app/modules/ReactPromise.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "core/services/ThreadPool.hpp"

namespace Varnok::Ostrel::Modules {

struct ModuleServices {
    Services::ThreadPool& Pool;
    Services::IClock& Clock;
    Services::ILog& Log;
    std::filesystem::path LocalFolder;
    // The front end's own services (folder picker, clipboard); none: every
    // request is cancelled.
    Host::IHostRequests* HostRequests = nullptr;
    // One thread standing in for the front end's UI thread; none: the pool.
    Services::ThreadPool* Ui = nullptr;
    // The application's installation folder; empty: the executable's.
    std::filesystem::path InstallFolder = {};
    // Raised when the host ends: the waits fake data asks for stop there.
    std::shared_ptr<Host::ShutdownSignal> Shutdown = std::make_shared<Host::ShutdownSignal>();
};

// Runs `work` on the UI thread, after what was posted there before.
void PostToUi(ModuleServices& services, std::function<void()> work);
// How a call writes a file of the user's: the folder lock waited for on the
// host's clock, and the content put in place and `answer` given (with the
// name it took) as one step, which a stop of the host refuses.
IO::WriteTerms FileWriteTerms(ModuleServices& services,
                              std::function<void(const std::filesystem::path& placed)> answer);
// The installation folder: InstallFolder, else the running executable's folder.
std::filesystem::path InstalledLocation(const ModuleServices& services);

// The common path of a device-facing operation: on a pool thread, the
// fake-data lookup under `methodName` (a canned text resolves and ends the
// call, its failure rejects), then `run`; whatever `run` raises rejects.
// An empty method name skips the lookup.
void ProcessCommand(ModuleServices& services, std::string methodName, std::shared_ptr<ReactPromise> promise,
                    std::function<void(ReactPromise& promise)> run);

}  // namespace Varnok::Ostrel::Modules
