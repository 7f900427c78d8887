#pragma once
// "IrCommunicationDeviceModule": the infrared head seen as a removable drive.
// The technician picks the drive; when it is a head with recent enough
// firmware, its cellular network configuration file is replaced.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"
#include "settings/SettingsModel.hpp"

namespace Varnok::Ostrel::Modules {

// Two to four dot-separated whole numbers, compared from the left; a missing
// part is lower than any present one (1.5 < 1.5.0 < 1.5.0.0).
class HeadFirmwareVersion {
public:
    static std::optional<HeadFirmwareVersion> Parse(std::string_view text);

    auto operator<=>(const HeadFirmwareVersion&) const = default;

private:
    // -1 for a missing part.
    std::array<std::int64_t, 4> parts_{-1, -1, -1, -1};
};

class IrCommunicationDeviceModule {
public:
    static constexpr const char* InfoFileName = "Device_Info.txt";
    static constexpr const char* ConfigFileName = "network.cfg";
    static constexpr std::string_view MinimumFirmware = "1.5.0";

    explicit IrCommunicationDeviceModule(ModuleServices& services);

    // Returns at once; the promise settles once the user has picked the drive
    // through the front end's folder picker and the file is written.
    void WriteConfiguration(const std::optional<std::string>& json, std::shared_ptr<ReactPromise> promise);

    // Returns when `folder` holds the head's information file naming firmware
    // of at least MinimumFirmware; otherwise raises "DI-144" (no such file)
    // or "DI-145" (no readable version, or an older one).
    static void CheckFirmwareVersion(const std::filesystem::path& folder);
    // The same of the open folder `folder` (`shown` in messages).
    static void CheckFirmwareVersion(int folder, const std::filesystem::path& shown);

    // The four lines of the configuration file; absent members are empty.
    static std::string ConfigurationText(const Models::SettingsModel::SettingsEndpointConfig& config);

private:
    // Steps after the pick, on a pool thread.
    void WriteToChosen(const std::optional<std::filesystem::path>& folder, const std::string& text,
                       ReactPromise& promise);

    ModuleServices& services_;
};

}  // namespace Varnok::Ostrel::Modules
