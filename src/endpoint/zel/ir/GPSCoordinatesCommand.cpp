/*
 * Reads a location by requesting a reply sized for two coordinates and building the result from
 * it, and writes one by letting the location serialise itself into the request body.
 */
#include "endpoint/zel/ir/GPSCoordinatesCommand.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel::IR {

GPSCoordinatesCommand::GPSCoordinatesCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

GPSCoordinates GPSCoordinatesCommand::Get() {
    return GPSCoordinates(*Exchange(GetGPSCoordinatesCommand, 2 * GPSCoordinates::SizeOfCoordinate));
}

SetResponse GPSCoordinatesCommand::Set(const GPSCoordinates& location) {
    return SetValue(SetGPSCoordinatesCommand, [&](IO::StreamBase& body) { location.WriteTo(body); });
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
