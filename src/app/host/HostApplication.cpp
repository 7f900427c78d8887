/*
 * Runs one host session from settings to exit code: it builds the secret filter and the log, sets
 * up the settings store, wires the pools, the native modules and the bridge, then blocks in the
 * bridge's Run. HostStop carries a stop request from another thread to that bridge, whether it
 * comes before or during the run. Objects refer to ones declared earlier, so the order of
 * declarations in RunHost matters.
 */
#include "app/host/HostApplication.hpp"

#include <cstdlib>
#include <mutex>
#include <ostream>

#include "app/host/Bridge.hpp"
#include "app/host/NativeModuleHost.hpp"
#include "app/host/PauseCountingClock.hpp"
#include "app/host/Startup.hpp"
#include "app/services/Settings.hpp"
#include "core/DateTime.hpp"
#include "core/services/FileSettingsProvider.hpp"
#include "core/services/ThreadPool.hpp"
#include "settings/SettingsStore.hpp"

namespace Varnok::Ostrel::Host {

namespace fs = std::filesystem;

namespace {

using Level = Varnok::Services::ILog::Level;

// The level numbers are stored values, not an order of severity.
int Rank(Level level) {
    // A level outside the known ones ranks with Error, so no threshold hides it.
    switch (level) {
        case Level::Debug: return 0;
        case Level::Info: return 1;
        case Level::Warn: return 2;
        case Level::Error:
        default: return 3;
    }
}

// Log lines on standard error, secrets masked.
class StreamLog final : public Varnok::Services::ILog {
public:
    StreamLog(std::ostream& err, const SecretFilter& secrets, Level threshold)
        : err_(err), secrets_(secrets), threshold_(threshold) {}

    void Write(Level level, std::string_view message, const std::exception* ex) override {
        if (Rank(level) < Rank(threshold_)) return;
        std::string line = "ostrel-host [" + ToString(level) + "] " + std::string(message);
        if (ex != nullptr) line += std::string(": ") + ex->what();
        // Masked after the exception text is appended, so a secret inside what() is covered too.
        line = secrets_.Redact(line);
        std::lock_guard lock(mutex_);
        err_ << line << '\n';
        err_.flush();
    }

private:
    std::mutex mutex_;
    std::ostream& err_;
    const SecretFilter& secrets_;
    Level threshold_;
};

// Unset, empty and relative values all give an empty path, which sends DefaultLocalFolder on to
// its next choice: XDG_DATA_HOME=data counts as not set.
fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

}  // namespace

// stop_ runs with the mutex held, so it must not call back into this object, which would lock the
// same mutex twice. While no stop is connected, only the latest reason is kept.
void HostStop::Request(std::string reason) {
    std::lock_guard lock(mutex_);
    if (stop_) {
        stop_(reason);
    } else {
        requested_ = std::move(reason);
    }
}

void HostStop::Connect(std::function<void(std::string_view)> stop) {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (stop_ && requested_) stop_(*requested_);
}

fs::path DefaultLocalFolder() {
    if (auto data = FromEnvironment("XDG_DATA_HOME"); !data.empty()) return data / "ostrel";
    if (auto home = FromEnvironment("HOME"); !home.empty()) return home / ".local" / "share" / "ostrel";
    return fs::current_path() / "ostrel";
}

int RunHost(const HostOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
            Varnok::Services::IClock& clock) {
    // Standard error comes tied to standard output: each log line would flush the
    // answers from its own thread, outside the writer's lock, and could write a line twice.
    err.tie(nullptr);
    auto library = std::make_shared<Varnok::Services::FileSettingsProvider>(
        options.LibrarySettingsFolder ? options.LibrarySettingsFolder
                                      : Varnok::Services::SettingsFileLocation::UserFolder(),
        &err);
    const SecretFilter secrets = SecretFilter::FromSettings(*library);
    Level threshold = Level::Info;
    // A name that does not parse leaves the threshold at Info.
    if (auto parsed = TryParseEnum<Level>(options.LogLevel, true)) threshold = *parsed;
    StreamLog log(err, secrets, threshold);

    const fs::path localFolder = options.LocalFolder.value_or(DefaultLocalFolder());
    Models::SettingsStore::Configure(localFolder, [&log](std::string_view line) { log.Warn(line); });
    HostServices::Settings::Refresh();
    HostServices::Settings::SetPortOverride(options.Port);
    log.Debug(Startup::Build().Describe());
    log.Debug("Local folder {0}", localFolder.string());

    LineWriter writer(out);
    Bridge bridge(writer, log, secrets);
    int code = 0;
    PauseCountingClock counting(clock);
    {
        // This block ends the modules and both pools before the settings are flushed below. Its
        // locals go in reverse order: provider and host first, then ui, then pool. The bridge,
        // writer and log stand outside it because work still running on the pools may use them.
        Varnok::Services::ThreadPool pool(options.PoolThreads);
        // Joined before the pool: UI work may still post device work.
        Varnok::Services::ThreadPool ui(1, &log);
        Modules::ModuleServices services{pool, counting, log, localFolder, &bridge, &ui};
        services.Shutdown = bridge.Shutdown();
        NativeModuleHost host(bridge.EventSink());
        auto package = options.Package;
        if (!package.LibrarySettings) package.LibrarySettings = library;
        ReactPackageProvider provider(services, std::move(package));
        provider.CreatePackage(host);
        // Set before Connect, which calls bridge.Stop at once when a request came early; the
        // handler that ends the input must be there by then.
        bridge.OnStop(options.InterruptInput);
        if (options.Stop) options.Stop->Connect([&bridge](std::string_view reason) { bridge.Stop(reason); });
        try {
            bridge.Run(host, in);
        } catch (const std::exception& e) {
            log.Error("The bridge stopped", e);
            code = 1;
        }
        // Connect waits for the mutex that Request holds during a stop, so once this returns no
        // stop is still running in the bridge, and a later request is only stored instead of
        // reaching a destroyed object.
        if (options.Stop) options.Stop->Connect(nullptr);
        ui.WaitIdle();
        pool.WaitIdle();
    }
    log.Debug("Paused {0} ms in total", counting.PausedMilliseconds());
    Models::SettingsStore::Flush();
    HostServices::Settings::SetPortOverride(std::nullopt);
    return code;
}

}  // namespace Varnok::Ostrel::Host
