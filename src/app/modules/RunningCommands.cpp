/*
 * Keeps a process-wide table of weak references to commands, each removed when its Registration is
 * destroyed, and cancels those still alive on request.
 */
#include "app/modules/RunningCommands.hpp"

#include <vector>

namespace Varnok::Ostrel::Modules {

std::mutex& RunningCommands::Mutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch the map only with Mutex() held.
std::map<std::uint64_t, std::weak_ptr<Commands::ICancelable>>& RunningCommands::Listed() {
    static std::map<std::uint64_t, std::weak_ptr<Commands::ICancelable>> commands;
    return commands;
}

RunningCommands::Registration::~Registration() {
    std::lock_guard lock(Mutex());
    Listed().erase(id_);
}

std::unique_ptr<RunningCommands::Registration> RunningCommands::Add(std::weak_ptr<Commands::ICancelable> command) {
    // Guarded by the same lock as the table, so no two registrations share an id.
    static std::uint64_t next = 0;
    std::lock_guard lock(Mutex());
    const auto id = ++next;
    Listed().emplace(id, std::move(command));
    return std::make_unique<Registration>(id);
}

void RunningCommands::CancelAll() {
    // Strong references keep each command alive between leaving the lock and its Cancel.
    std::vector<std::shared_ptr<Commands::ICancelable>> running;
    {
        std::lock_guard lock(Mutex());
        for (const auto& [id, command] : Listed())
            if (auto alive = command.lock()) running.push_back(std::move(alive));
    }
    // Outside the lock: a cancel may end a command, whose registration then goes.
    for (const auto& command : running) command->Cancel();
}

std::size_t RunningCommands::Count() {
    std::lock_guard lock(Mutex());
    // Counts registrations, including one whose command has already gone.
    return Listed().size();
}

}  // namespace Varnok::Ostrel::Modules
