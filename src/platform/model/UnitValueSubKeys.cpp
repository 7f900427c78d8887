/*
 * Reads a unit, a value and, in the derived model, a channel from the sub-keys their constructors
 * were given, and writes the three back as one entry. Each ProcessParameter rewinds the data and
 * extracts the sub-keys for itself; the derived one takes the channel first and leaves unit and
 * value to the base.
 */
#include "platform/model/UnitValueSubKeys.hpp"

#include <cmath>

#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

std::optional<std::string> UnitValueSubKeys::UnitName() const {
    if (!Unit) return std::nullopt;
    return UnitNames()[*Unit];
}

void UnitValueSubKeys::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) parameter->Data->SeekToBeginning();
    const auto entries = parameter->ExtractSubKeys();
    if (const auto unit = entries[unitKey]) Unit = unit->ReadUInt16();
    if (const auto value = entries[valueKey]) Value = static_cast<double>(value->ReadSingle());
    PelagonData::ProcessParameter(parameter);
}

void UnitValueSubKeys::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Unit", ToProperty(Unit));
    visit("Value", ToProperty(Value));
    visit("UnitName", ToProperty(UnitName()));
}

// Stricter than the base test: a NaN value is not valid, so AppendProgramBuilder returns false for
// it and adds nothing.
bool ValueUnitChannelSubKeys::IsValid() const { return Unit && Value && !std::isnan(*Value); }

void ValueUnitChannelSubKeys::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) parameter->Data->SeekToBeginning();
    if (const auto channel = parameter->ExtractSubKeys()[channelKey]) channelId_ = channel->ReadByte();
    UnitValueSubKeys::ProcessParameter(parameter);
}

bool ValueUnitChannelSubKeys::AppendProgramBuilder(PelagonPacketBuilder& builder, Options) {
    if (!IsValid()) return false;
    const uint8_t channel = channelId_;
    const uint16_t unit = *Unit;
    // A value that was read from a parameter began as a 32-bit float, so narrowing it back loses
    // nothing.
    const float value = static_cast<float>(*Value);
    const auto channelKeyValue = channelKey.Value();
    const auto unitKeyValue = unitKey.Value();
    const auto valueKeyValue = valueKey.Value();
    // Only locals are captured; naming the members here would capture this and tie the entries to
    // the model's lifetime. The last argument of each AddEntry matches the bytes its writer puts
    // out: 1, 2 and 4.
    builder.Parameters.AddSubKey(PelagonCoreKey::Pressure.Value(), [=](PelagonSubKeyValueBuilder& sub) {
        sub.AddEntry(
            channelKeyValue, [channel](IO::StreamBase& s) { s.WriteByte(channel); }, 1);
        sub.AddEntry(
            unitKeyValue, [unit](IO::StreamBase& s) { s.WriteUInt16(unit); }, 2);
        sub.AddEntry(
            valueKeyValue, [value](IO::StreamBase& s) { s.WriteSingle(value); }, 4);
    });
    return true;
}

void ValueUnitChannelSubKeys::VisitProperties(const PropertyVisitor& visit) const {
    UnitValueSubKeys::VisitProperties(visit);
    visit("ChannelId", ToProperty(channelId_));
}

}  // namespace Varnok::Pelagon::Model
