#pragma once
// Grades an endpoint's cellular signal into 0 to 3 bars and a text.
#include <array>
#include <cstdint>
#include <string_view>

namespace Varnok::Ostrel::Domain {

class SignalStrengthHelpers {
public:
    SignalStrengthHelpers() = delete;

    static constexpr std::array<std::string_view, 4> BarsToSignalStrength{"Cell Edge", "Mid Cell", "Good", "Excellent"};

    // LTE reference signal received power, dBm; 0 or above is no valid reading.
    static constexpr std::int32_t RsrpBars(std::int32_t rsrp) {
        if (rsrp >= 0) return 0;
        if (rsrp >= -80) return 3;
        if (rsrp >= -90) return 2;
        if (rsrp >= -100) return 1;
        return 0;
    }

    // Received signal strength, dBm: the bands start one dBm lower than RSRP's;
    // -80 falls to two bars and -90 stays at two.
    static constexpr std::int32_t RssiBars(std::int32_t rssi) {
        if (rssi >= 0) return 0;
        if (rssi >= -79) return 3;
        if (rssi >= -90) return 2;
        if (rssi >= -100) return 1;
        return 0;
    }

    static constexpr std::string_view RssiSignalStrength(std::int32_t rssi) {
        return BarsToSignalStrength[RssiBars(rssi)];
    }
    static constexpr std::string_view RsrpSignalStrength(std::int32_t rsrp) {
        return BarsToSignalStrength[RsrpBars(rsrp)];
    }
};

}  // namespace Varnok::Ostrel::Domain
