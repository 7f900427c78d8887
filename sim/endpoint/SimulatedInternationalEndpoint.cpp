/*
 * Sets up a Zel endpoint that reports firmware 3, 1, 0 and the default display status for units 0
 * and 1.
 */
#include "sim/endpoint/SimulatedInternationalEndpoint.hpp"

namespace Varnok::Testing {

SimulatedInternationalEndpoint::SimulatedInternationalEndpoint() {
    zel_.SetFirmwareVersion(3, 1, 0);
    for (uint8_t unit = 0; unit < 2; ++unit)
        zel_.SetStatus(unit, std::vector<uint8_t>(std::begin(DisplayStatus), std::end(DisplayStatus)));
}

}  // namespace Varnok::Testing
