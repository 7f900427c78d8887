#pragma once
// The long device commands running now, so that the host's shutdown can
// cancel them rather than wait for their deadlines.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "commands/base/IrCommand.hpp"

namespace Varnok::Ostrel::Modules {

class RunningCommands {
public:
    // Keeps the command listed while it lives.
    class Registration {
    public:
        explicit Registration(std::uint64_t id) : id_(id) {}
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        std::uint64_t id_;
    };

    RunningCommands() = delete;

    static std::unique_ptr<Registration> Add(std::weak_ptr<Commands::ICancelable> command);
    // Cancels every command listed; a command added afterwards is not.
    static void CancelAll();
    static std::size_t Count();

private:
    static std::mutex& Mutex();
    static std::map<std::uint64_t, std::weak_ptr<Commands::ICancelable>>& Listed();
};

}  // namespace Varnok::Ostrel::Modules
