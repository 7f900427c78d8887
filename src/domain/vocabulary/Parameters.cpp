/*
 * Supplies the channel-to-name table for the temperature sensors, built once on the first call.
 */
#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel {

const std::map<std::uint8_t, std::string_view>& Parameters::TemperatureSensorNames() {
    static const std::map<std::uint8_t, std::string_view> names{{0, KavloTemperatureAir}, {1, KavloTemperatureFluid}};
    return names;
}

}  // namespace Varnok::Ostrel
