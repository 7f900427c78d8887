#pragma once
#include <cstdint>
#include <memory>

#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// The installation's coordinates as the endpoint stores them (12 bytes).
class GPSCoordinatesCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetGPSCoordinatesCommand = 0x19;
    static constexpr uint8_t SetGPSCoordinatesCommand = 0x1A;

    explicit GPSCoordinatesCommand(IRawCommunications& comLayer,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    GPSCoordinates Get();
    SetResponse Set(const GPSCoordinates& location);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
