/*
 * Parses the minimum version text on the first call and hands out that same object on each later
 * call.
 */
#include "domain/endpoint/EndpointFirmware.hpp"

#include <string>

namespace Varnok::Ostrel::Domain::Model {

const Varnok::Pelagon::Model::FirmwareVersion& EndpointFirmware::MinimumFirmwareVersion() {
    static const auto version = [] {
        Varnok::Pelagon::Model::FirmwareVersion parsed;
        parsed.Parse(std::string(MinimumFirmwareVersionText));
        return parsed;
    }();
    return version;
}

}  // namespace Varnok::Ostrel::Domain::Model
