#pragma once
// The embedded stores as the library's object store, queue sender and
// message log, for a host that keeps its data on the machine. A host adds
// this set beside DomainConfiguration. Each store is one instance per
// container; its place is a setting, by default under the user's data folder.
#include <filesystem>
#include <string_view>

#include "core/ioc/ConfigurationExpression.hpp"

namespace Varnok::Devices {

class LocalStoresConfiguration : public IocContainer::ConfigurationExpression {
public:
    static constexpr std::string_view StoreRootSetting = "VNK.DirectoryFileStore.Root";
    static constexpr std::string_view SpoolFileSetting = "VNK.SpoolQueueSender.SpoolFile";
    static constexpr std::string_view MessageLogFileSetting = "VNK.FileMessageLog.File";

    LocalStoresConfiguration();
    std::string_view Namespace() const override { return "Varnok.Devices"; }

    // "Varnok" under $XDG_DATA_HOME, else under ~/.local/share; fails with an
    // InvalidOperationException when neither is an absolute folder.
    static std::filesystem::path DataFolder();
    // The defaults of the three settings.
    static std::filesystem::path DefaultStoreRoot() { return DataFolder() / "ObjectStore"; }
    static std::filesystem::path DefaultSpoolFile() { return DataFolder() / "Queue" / "spool.jsonl"; }
    static std::filesystem::path DefaultMessageLogFile() { return DataFolder() / "MessageLog" / "messages.jsonl"; }
};

// The registry classes of the device-data library.
const IocContainer::ConfigurationRegistry& DeviceDataConfigurations();

}  // namespace Varnok::Devices
