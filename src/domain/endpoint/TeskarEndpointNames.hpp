#pragma once
// The model names of cellular endpoints, from the hardware part number and,
// for a few part numbers, the meter mode.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Domain::Model {

class TeskarEndpointNames {
public:
    TeskarEndpointNames() = delete;

    // One model name, or model names by meter mode.
    using Entry = std::variant<std::string, std::map<std::int32_t, std::string>>;

    static const std::map<std::string, Entry>& Models();
    // The mobile-reading endpoint model.
    static constexpr std::string_view MobileReadingModel = "Teskar Randel";

    // The model for the part number (and meter mode), or "Unknown".
    static std::string GetEndpointName(const std::optional<std::string>& hwVersion,
                                       std::optional<std::int32_t> meterMode);
    // The mobile-reading model for a device id that marks it; otherwise the
    // part number of hwVer, else of hwVerStr, looked up with the meter mode.
    // Any model may be null.
    static std::string GetEndpointName(const Varnok::Pelagon::Model::HardwareVersionModel* hwVer,
                                       const Varnok::Pelagon::Model::HardwareVersionStringModel* hwVerStr,
                                       std::optional<std::int32_t> meterMode,
                                       const Varnok::Pelagon::Model::DeviceIdModel* deviceIdModel);

private:
    static std::optional<std::string> Lookup(const std::optional<std::string>& hwVersion,
                                             std::optional<std::int32_t> meterMode);
};

}  // namespace Varnok::Ostrel::Domain::Model
