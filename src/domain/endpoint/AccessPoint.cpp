/*
 * Maps a region to the access point name to use, and a known name back to its region. GetApnString
 * looks up the US hardware table, while GetApnRegion searches the lists of known names; both pass
 * other text through unchanged.
 */
#include "domain/endpoint/AccessPoint.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Domain::Model {

namespace {
constexpr std::string_view kU1 = AccessPoint::DefaultUsApn;
constexpr std::string_view kU2 = AccessPoint::UsApns[0];
constexpr std::string_view kU3 = AccessPoint::UsApns[1];
}  // namespace

const std::map<std::string, AccessPoint::Entry>& AccessPoint::UsApnStringByModel() {
    using ByMode = std::map<std::int32_t, std::string>;
    // Built once, on the first call, and then shared by reference. An entry holds either one name
    // for all modes or a map keyed by mode.
    static const std::map<std::string, Entry> table{
        {"44915-002", std::string(kU1)},
        {"34068-001", ByMode{{0, std::string(kU3)}}},
        {"34068-002", ByMode{{0, std::string(kU2)}}},
        {"35179-001", std::string(kU3)},
        {"31846-001", std::string(kU3)},
        {"31846-003", std::string(kU3)},
        {"46502-001", std::string(kU3)},
        {"46502-003", std::string(kU3)},
        {"37391-001", std::string(kU3)},
    };
    return table;
}

std::string AccessPoint::GetApnString(const std::string& ApnRaw, const std::optional<std::string>& HardwareVersion,
                                      std::optional<std::int32_t> MeterMode) {
    if (ApnRaw == Canada) return std::string(CanadaApn);
    if (ApnRaw != Us) return ApnRaw;
    // Checked only here, after the Canada and pass-through cases, since those need no part number.
    if (!HardwareVersion) throw ArgumentNullException("HardwareVersion");
    const auto found = UsApnStringByModel().find(*HardwareVersion);
    // A part number the table lacks has no known US APN: none is guessed for it.
    if (found == UsApnStringByModel().end()) throw KeyNotFoundException();
    if (const auto* apn = std::get_if<std::string>(&found->second)) return *apn;
    const auto& byMode = std::get<std::map<std::int32_t, std::string>>(found->second);
    // For "34068-001", mode 0 gives UsApns[1], while mode 1 or no mode falls through to the
    // default.
    if (MeterMode) {
        const auto mode = byMode.find(*MeterMode);
        if (mode != byMode.end()) return mode->second;
    }
    return std::string(DefaultUsApn);
}

std::string AccessPoint::GetApnRegion(const std::string& apnRaw) {
    // The match is exact, including case. Both lists must contain each name GetApnString can
    // choose, or its region would come back as the name itself.
    if (std::find(UsApns.begin(), UsApns.end(), apnRaw) != UsApns.end()) return std::string(Us);
    if (std::find(CanadaApns.begin(), CanadaApns.end(), apnRaw) != CanadaApns.end()) return std::string(Canada);
    return apnRaw;
}

}  // namespace Varnok::Ostrel::Domain::Model
