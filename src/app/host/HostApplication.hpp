#pragma once
// ostrel-host assembled: the local folder and settings, the log on standard
// error, the pool, the package of native modules and the bridge.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/ReactPackageProvider.hpp"
#include "app/host/SecretFilter.hpp"
#include "core/services/Clock.hpp"

namespace Varnok::Ostrel::Host {

// Stops a running host from another thread (a signal's): pending calls are
// rejected, running commands cancelled and the input is no longer read. A stop
// asked for before the host runs takes effect when it starts.
class HostStop {
public:
    void Request(std::string reason);
    // RunHost's; null when it ends.
    void Connect(std::function<void(std::string_view reason)> stop);

private:
    std::mutex mutex_;
    std::function<void(std::string_view)> stop_;
    std::optional<std::string> requested_;
};

struct HostOptions {
    // Settings, fake data and logs; DefaultLocalFolder() when none.
    std::optional<std::filesystem::path> LocalFolder;
    // The infrared port of this run only; the stored settings are untouched.
    std::optional<std::string> Port;
    // Log entries below this level are not written ("Debug", "Info", ...).
    std::string LogLevel = "Info";
    // Where the library settings (and their secrets) come from; the user's
    // folder when none.
    std::optional<std::filesystem::path> LibrarySettingsFolder;
    ReactPackageProvider::Options Package;
    std::size_t PoolThreads = 4;
    std::shared_ptr<HostStop> Stop;
    // Makes the input reach its end at once, even inside a blocked read.
    std::function<void()> InterruptInput;
};

// $XDG_DATA_HOME/ostrel, else ~/.local/share/ostrel, else ./ostrel.
std::filesystem::path DefaultLocalFolder();

// Runs the bridge on `in` and `out` until the end of input and every answer;
// logs go to `err`. Returns the process's exit code.
int RunHost(const HostOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
            Varnok::Services::IClock& clock = Varnok::Services::SystemClock::Instance());

}  // namespace Varnok::Ostrel::Host
