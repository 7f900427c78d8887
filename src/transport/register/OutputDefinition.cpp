/*
 * Converts the 20-byte output record to and from memory and lists it as JSON. Only the quantity is
 * packed decimal; it keeps its bytes as read so that WriteTo can return them unchanged, while the
 * other fields are plain integers.
 */
#include "transport/register/OutputDefinition.hpp"

#include <nlohmann/json.hpp>

#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

OutputDefinition::OutputDefinition(IO::StreamBase& stream) {
    scaledOutputQuantityRead_ = detail::ReadBCDBytes(stream, QuantityDigits);
    // Eight digits give at most 166666665, even when each nibble is 15, so the value fits 32 bits.
    ScaledOutputQuantity = static_cast<std::uint32_t>(scaledOutputQuantityRead_->Value);
    ScaledOutputPulse = stream.ReadUInt16();
    ScaledOutputPulseTime = stream.ReadUInt16();
    SetPoint = stream.ReadUInt16();
    FlowRate = stream.ReadUInt32();
    Dampening = stream.ReadUInt16();
    Hysteresis = stream.ReadUInt16();
    SlowestMagnetTime = stream.ReadUInt16();
}

void OutputDefinition::WriteTo(IO::StreamBase& stream) const {
    // Comes first because it is the field that can be refused for its width; a refusal then leaves
    // the stream without a partial record.
    detail::WriteBCDField(stream, ScaledOutputQuantity, QuantityDigits, scaledOutputQuantityRead_,
                          "ScaledOutputQuantity");
    stream.WriteUInt16(ScaledOutputPulse);
    stream.WriteUInt16(ScaledOutputPulseTime);
    stream.WriteUInt16(SetPoint);
    stream.WriteUInt32(FlowRate);
    stream.WriteUInt16(Dampening);
    stream.WriteUInt16(Hysteresis);
    stream.WriteUInt16(SlowestMagnetTime);
}

nlohmann::ordered_json OutputDefinition::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["ScaledOutputQuantity"] = ScaledOutputQuantity;
    json["ScaledOutputPulse"] = ScaledOutputPulse;
    json["ScaledOutputPulseTime"] = ScaledOutputPulseTime;
    json["SetPoint"] = SetPoint;
    json["FlowRate"] = FlowRate;
    json["Dampening"] = Dampening;
    json["Hysteresis"] = Hysteresis;
    json["SlowestMagnetTime"] = SlowestMagnetTime;
    return json;
}

}  // namespace Varnok::Communication::LCDRegister::Model
