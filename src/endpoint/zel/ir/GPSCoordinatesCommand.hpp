#pragma once
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/zel/ir/ZelValueCommand.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// The installation's coordinates as the endpoint stores them (12 bytes).
using GPSCoordinatesCommand =
    ZelValueCommand<0x19, 0x1A, ZelRecord<GPSCoordinates, 2 * GPSCoordinates::SizeOfCoordinate>>;

}  // namespace Varnok::Communication::Teskar::Zel::IR
