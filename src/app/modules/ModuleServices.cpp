/*
 * Gives modules their shared plumbing: posting to the UI thread, terms for file writes, the
 * installation folder, and the pool wrapper that turns exceptions into rejections. These functions
 * work on a ModuleServices the caller owns, so it must outlive queued work.
 */
#include "app/modules/ModuleServices.hpp"

#include "app/modules/FakeData.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"

namespace Varnok::Ostrel::Modules {

void PostToUi(ModuleServices& services, std::function<void()> work) {
    (services.Ui != nullptr ? *services.Ui : services.Pool).Post(std::move(work));
}

IO::WriteTerms FileWriteTerms(ModuleServices& services,
                              std::function<void(const std::filesystem::path& placed)> answer) {
    IO::WriteTerms terms;
    terms.Clock = &services.Clock;
    terms.Commit = [shutdown = services.Shutdown, answer = std::move(answer)](const std::function<bool()>& place,
                                                                              const std::filesystem::path& target) {
        // The answer is given inside the commit and only after place() returned true, so a failed
        // placement reports no file name. The signal is captured as a shared pointer and so
        // outlives this call.
        return shutdown->Commit([&] {
            if (!place()) return false;
            if (answer) answer(target);
            return true;
        });
    };
    return terms;
}

std::filesystem::path InstalledLocation(const ModuleServices& services) {
    if (!services.InstallFolder.empty()) return services.InstallFolder;
    // With the error code a failed link read does not throw; the current directory is used
    // instead.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

void ProcessCommand(ModuleServices& services, std::string methodName, std::shared_ptr<ReactPromise> promise,
                    std::function<void(ReactPromise& promise)> run) {
    services.Pool.Post([&services, methodName = std::move(methodName), promise = std::move(promise),
                        run = std::move(run)] {
        // The lookup sits inside the try too, so its exceptions take the same route as those of
        // run.
        try {
            if (!methodName.empty()) {
                if (auto canned =
                        FakeData::GetFakeData(methodName, services.Clock, services.LocalFolder, *services.Shutdown)) {
                    promise->Resolve(*canned);
                    return;
                }
            }
            run(*promise);
        } catch (...) {
            // If run resolves and then raises, the caller already has its answer, so the exception
            // is only logged.
            if (!promise->Settled()) {
                promise->Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
            } else {
                services.Log.Error("An operation failed after it had answered.");
            }
        }
    });
}

}  // namespace Varnok::Ostrel::Modules
