/*
 * Moves the tamper limits between their five-byte wire form and memory, and lists them as JSON.
 */
#include "transport/register/MagneticTamperSet.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Communication::LCDRegister::Model {

// The fields carry no tags, so this order must match WriteTo; two 16-bit values and one byte make
// up Size.
MagneticTamperSet::MagneticTamperSet(IO::StreamBase& stream) {
    BiasLimit = stream.ReadUInt16();
    RemovalLimit = stream.ReadUInt16();
    TemperatureOffset = stream.ReadByte();
}

void MagneticTamperSet::WriteTo(IO::StreamBase& stream) const {
    stream.WriteUInt16(BiasLimit);
    stream.WriteUInt16(RemovalLimit);
    stream.WriteByte(TemperatureOffset);
}

nlohmann::ordered_json MagneticTamperSet::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["BiasLimit"] = BiasLimit;
    json["RemovalLimit"] = RemovalLimit;
    json["TemperatureOffset"] = TemperatureOffset;
    return json;
}

}  // namespace Varnok::Communication::LCDRegister::Model
