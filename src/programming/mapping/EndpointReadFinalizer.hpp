#pragma once
// What a newer-platform endpoint's read shows once its models are saved: its
// valve, modem and identity parameters, its status text, the actions its
// firmware, valve and clock allow, and its device text.
#include "core/DateTime.hpp"
#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

class EndpointReadFinalizer {
public:
    EndpointReadFinalizer() = delete;

    // The firmware-update and Randel checks read the device-id model, which
    // the read command saves before the sets run; every other model may be
    // missing. utcNow: what the device's clock is compared with.
    static void Finalize(IReadResponse& response, const DateTime& utcNow);

    static constexpr std::string_view FirmwareUpdateRequired = "Firmware Update Required";
    static constexpr std::string_view RehomeRequired = "New Valve Detected. Re-Home Action is Required.";
    // A device clock this far off either way is offered a clock sync.
    static constexpr double ClockSyncMinutes = 15;
};

}  // namespace Varnok::Ostrel::Mapping
