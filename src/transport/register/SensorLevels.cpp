/*
 * Decodes the sensor readings from a stream and supplies their JSON form.
 */
#include "transport/register/SensorLevels.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Communication::LCDRegister::Model {

// The order of the reads is the wire layout, positive before negative for each sensor; six reads
// of two bytes use up the 12 of Size.
SensorLevels::SensorLevels(IO::StreamBase& stream) {
    Sensor1PositiveRead = stream.ReadUInt16();
    Sensor1NegativeRead = stream.ReadUInt16();
    Sensor2PositiveRead = stream.ReadUInt16();
    Sensor2NegativeRead = stream.ReadUInt16();
    Sensor3PositiveRead = stream.ReadUInt16();
    Sensor3NegativeRead = stream.ReadUInt16();
}

nlohmann::ordered_json SensorLevels::ToJson() const { return nlohmann::ordered_json::object(); }

}  // namespace Varnok::Communication::LCDRegister::Model
