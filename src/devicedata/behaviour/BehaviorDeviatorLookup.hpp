#pragma once
// Per-serial-number exceptions to a device family's behaviour, from two list
// files in the common bucket, each loaded once on first use.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/ioc/TypeKey.hpp"
#include "core/services/ILog.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "devicedata/settings/IFileStore.hpp"

namespace Varnok::Devices {

class BehaviorDeviatorLookup {
public:
    using SerialMap = std::map<std::string, std::int32_t, std::less<>>;

    BehaviorDeviatorLookup(std::shared_ptr<IFileStore> fileStore, std::shared_ptr<Varnok::Services::ILog> log,
                           std::shared_ptr<Varnok::Services::ISettingsProvider> settings);
    static constexpr auto IocConstructors = IocContainer::Constructors(
        IocContainer::Ctor<IFileStore, Varnok::Services::ILog, Varnok::Services::ISettingsProvider>{
            {"fileStore", "log", "settings"}});

    bool KavloIgnoreSensorError(const std::optional<std::string>& encoderSerialNumber);
    bool DrisselLCDSupportsAdditionalIndicators(const std::optional<std::string>& encoderSerialNumber);

    // Load the list unless it was loaded (or tried) before; a failure is
    // logged once and never retried.
    void LoadKavloData();
    void LoadDrisselLCDData();

    // Each serial number with its zero-based line; none until loaded.
    std::optional<SerialMap> KavloData() const;
    std::optional<SerialMap> DrisselLCDData() const;

private:
    struct List {
        std::string_view Key;
        mutable std::mutex Mutex;
        std::optional<SerialMap> Data;
    };
    void Load(List& list);
    bool Contains(List& list, const std::optional<std::string>& serialNumber);

    std::shared_ptr<IFileStore> fileStore_;
    std::shared_ptr<Varnok::Services::ILog> log_;
    std::shared_ptr<Varnok::Services::ISettingsProvider> settings_;
    List kavlo_{"Kavlo-List.csv", {}, {}};
    List drissel_{"Drissel-LCD-List.csv", {}, {}};
};

}  // namespace Varnok::Devices
