/*
 * Turns a hardware part number, and for some part numbers the meter mode, into a display name.
 * Both name functions share one table lookup, which reports a miss as an empty optional; the text
 * "Unknown" is put in at the last step. The overload that takes identity models first picks a part
 * number and then follows the same path, unless the device id settles the name by itself.
 */
#include "domain/endpoint/TeskarEndpointNames.hpp"

namespace Varnok::Ostrel::Domain::Model {

const std::map<std::string, TeskarEndpointNames::Entry>& TeskarEndpointNames::Models() {
    using ByMode = std::map<std::int32_t, std::string>;
    // Built on the first call and shared afterwards. Keys match exactly, suffix included.
    static const std::map<std::string, Entry> models{
        {"31846-001", "Teskar Cellular LTE-M"},
        {"31846-003", "Teskar Cellular LTE-M"},
        {"34068-001", ByMode{{0, "Teskar Cellular Encoder"}, {1, "Teskar Cellular Pulse"}}},
        {"34068-002", ByMode{{0, "Teskar Cellular Encoder NB"}, {1, "Teskar Cellular Pulse NB"}}},
        {"35179-001", "Teskar Cellular CAT-M1"},
        {"35179-002", "Teskar Cellular CAT-M1"},
        {"37391-001", "Teskar Cellular VREB"},
        {"37391-002", "Teskar Cellular VREB"},
        {"38820-001", "Teskar Cellular Gas"},
        {"38820-002", "Teskar Cellular Gas"},
        {"41007-001", "Teskar Cellular Dual"},
        {"41007-002", "Teskar Cellular Dual"},
        {"44915-001", ByMode{{0, "Teskar Cellular Encoder LTE"}, {1, "Teskar Cellular Pulse LTE"}}},
        {"44915-002", "Teskar Cellular LTE"},
        {"46502-001", "Teskar Cellular NB-IoT"},
        {"46502-002", "Teskar Cellular NB-IoT"},
        {"46502-003", "Teskar Cellular NB-IoT"},
        {"48110-001", "Teskar Cellular Valve"},
        {"48110-002", "Teskar Cellular Valve"},
    };
    return models;
}

std::optional<std::string> TeskarEndpointNames::Lookup(const std::optional<std::string>& hwVersion,
                                                       std::optional<std::int32_t> meterMode) {
    if (!hwVersion) return std::nullopt;
    const auto found = Models().find(*hwVersion);
    if (found == Models().end()) return std::nullopt;
    if (const auto* name = std::get_if<std::string>(&found->second)) return *name;
    const auto& byMode = std::get<std::map<std::int32_t, std::string>>(found->second);
    // Single-name entries have returned by now, so the mode matters only for entries split by
    // mode. "34068-001" with mode 1 gives "Teskar Cellular Pulse"; with no mode, or with mode 2,
    // it gives nothing.
    if (!meterMode) return std::nullopt;
    const auto mode = byMode.find(*meterMode);
    if (mode == byMode.end()) return std::nullopt;
    return mode->second;
}

std::string TeskarEndpointNames::GetEndpointName(const std::optional<std::string>& hwVersion,
                                                 std::optional<std::int32_t> meterMode) {
    return Lookup(hwVersion, meterMode).value_or("Unknown");
}

std::string TeskarEndpointNames::GetEndpointName(const Varnok::Pelagon::Model::HardwareVersionModel* hwVer,
                                                 const Varnok::Pelagon::Model::HardwareVersionStringModel* hwVerStr,
                                                 std::optional<std::int32_t> meterMode,
                                                 const Varnok::Pelagon::Model::DeviceIdModel* deviceIdModel) {
    if (deviceIdModel != nullptr && deviceIdModel->IsRandel()) return std::string(MobileReadingModel);
    std::optional<std::string> partNumber = hwVer != nullptr ? hwVer->MajorMinor() : std::nullopt;
    // The string model is a fallback for a missing part number only. One that is present but not
    // in the table still ends as "Unknown".
    if (!partNumber && hwVerStr != nullptr) partNumber = hwVerStr->MajorMinor();
    return GetEndpointName(partNumber, meterMode);
}

}  // namespace Varnok::Ostrel::Domain::Model
