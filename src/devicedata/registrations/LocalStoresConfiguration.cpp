/*
 * Registers file-based stores for the object store, queue sender and message log, and works out
 * where their files go. Each factory runs when the container builds its store: it takes the path
 * from a setting or else from DataFolder, and passes the host's logger to the two stores that are
 * given one. A missing data folder therefore shows up when a store is built, not when this
 * configuration is.
 */
#include "devicedata/registrations/LocalStoresConfiguration.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include "core/Exceptions.hpp"
#include "core/services/ILog.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "devicedata/local/FileMessageLog.hpp"
#include "devicedata/local/SpoolQueueSender.hpp"
#include "devicedata/registrations/DomainConfiguration.hpp"

namespace Varnok::Devices {

namespace fs = std::filesystem;
using IocContainer::BuildContext;

namespace {

// Returns none for a variable that is unset, empty or relative, so the caller can try the next
// one.
std::optional<fs::path> AbsoluteFolderOf(const char* variable) {
    const char* value = std::getenv(variable);
    // A relative value is invalid by the base-directory rules and would point
    // into the working directory.
    if (value == nullptr || *value == '\0' || !fs::path(value).is_absolute()) return std::nullopt;
    return fs::path(value);
}

// The setting's path, or the default; the default is only worked out when
// the setting is absent, so a host that sets all three needs no home folder.
template <class Default>
fs::path PathSetting(BuildContext& context, std::string_view key, Default defaultPath) {
    // An empty setting counts as absent. A relative one is taken as it stands, unlike the
    // environment variables.
    auto value = context.GetInstance<Services::ISettingsProvider>()->Get(key);
    if (value && !value->empty()) return fs::path(*value);
    return defaultPath();
}

// The host's logger when it registered one.
std::shared_ptr<Services::ILog> LogOf(BuildContext& context) {
    // Asks for the whole list because having no logger is allowed and then gives null; with
    // several, the first is used.
    auto logs = context.GetAllInstances<Services::ILog>();
    return logs.empty() ? nullptr : logs.front();
}

}  // namespace

fs::path LocalStoresConfiguration::DataFolder() {
    // With XDG_DATA_HOME=/srv/data the result is /srv/data/Varnok; with it unset or relative and
    // HOME=/home/user it is /home/user/.local/share/Varnok.
    if (auto data = AbsoluteFolderOf("XDG_DATA_HOME")) return *data / "Varnok";
    if (auto home = AbsoluteFolderOf("HOME")) return *home / ".local" / "share" / "Varnok";
    throw InvalidOperationException(
        "No user data folder: set XDG_DATA_HOME or HOME, or the local store settings, to absolute folders.");
}

LocalStoresConfiguration::LocalStoresConfiguration() {
    For<IFileStore>()
        .Use<Local::DirectoryFileStore>([](BuildContext& c) {
            // The default goes in as a function, not as a path, so DataFolder's exception cannot
            // arise when the setting is present.
            return std::make_shared<Local::DirectoryFileStore>(PathSetting(c, StoreRootSetting, &DefaultStoreRoot));
        })
        .Singleton();
    For<IQueueSender>()
        .Use<Local::SpoolQueueSender>([](BuildContext& c) {
            return std::make_shared<Local::SpoolQueueSender>(PathSetting(c, SpoolFileSetting, &DefaultSpoolFile),
                                                             LogOf(c));
        })
        .Singleton();
    For<IMessageLog>()
        .Use<Local::FileMessageLog>([](BuildContext& c) {
            return std::make_shared<Local::FileMessageLog>(
                PathSetting(c, MessageLogFileSetting, &DefaultMessageLogFile), LogOf(c));
        })
        .Singleton();
}

const IocContainer::ConfigurationRegistry& DeviceDataConfigurations() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const IocContainer::ConfigurationRegistry deviceData(
        {IocContainer::ConfigurationClass::Of<DomainConfiguration>("Varnok.Devices.DomainConfiguration"),
         IocContainer::ConfigurationClass::Of<LocalStoresConfiguration>("Varnok.Devices.LocalStoresConfiguration")});
    return deviceData;
}

}  // namespace Varnok::Devices
