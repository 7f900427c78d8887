#pragma once
// The cellular access point name (APN) an endpoint's modem uses, by region,
// hardware part number and meter mode.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Varnok::Ostrel::Domain::Model {

class AccessPoint {
public:
    AccessPoint() = delete;

    static constexpr std::string_view Us = "US";
    static constexpr std::string_view Canada = "Canada";

    static constexpr std::string_view DefaultUsApn = "iot.teskar.us";
    static constexpr std::string_view CanadaApn = "iot.teskar.ca";
    static constexpr std::array<std::string_view, 3> UsApns{"lte.teskar.us", "m2m.teskar.us", DefaultUsApn};
    static constexpr std::array<std::string_view, 1> CanadaApns{CanadaApn};

    // One APN, or APNs by meter mode.
    using Entry = std::variant<std::string, std::map<std::int32_t, std::string>>;
    static const std::map<std::string, Entry>& UsApnStringByModel();

    // "Canada": the Canada APN; "US": the part number's APN (by meter mode where
    // the table has modes), the default US APN for a mode the table lacks; any
    // other text unchanged. ArgumentNullException when "US" comes without a part
    // number, KeyNotFoundException for a part number the table lacks.
    static std::string GetApnString(const std::string& ApnRaw, const std::optional<std::string>& HardwareVersion,
                                    std::optional<std::int32_t> MeterMode);
    // "US" or "Canada" for a known APN, otherwise the text itself.
    static std::string GetApnRegion(const std::string& apnRaw);
};

}  // namespace Varnok::Ostrel::Domain::Model
