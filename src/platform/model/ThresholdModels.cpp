/*
 * Reads a threshold as a unit code followed by a float, and writes a pressure threshold back in
 * the same layout with its value converted to bar.
 */
#include "platform/model/ThresholdModels.hpp"

#include "platform/model/ConversionHelper.hpp"

namespace Varnok::Pelagon::Model {

void ThresholdModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->HasData()) {
        parameter->Data->SeekToBeginning();
        // The order of the reads is the layout: two bytes of unit, then four of value, from the
        // rewound start.
        Unit = parameter->Data->ReadUInt16();
        Value = static_cast<double>(parameter->Data->ReadSingle());
    }
    PelagonData::ProcessParameter(parameter);
}

void ThresholdModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Unit", ToProperty(Unit));
    visit("Value", ToProperty(Value));
}

bool PressureThresholdModel::AppendProgramBuilder(PelagonPacketBuilder& builder, Options) {
    if (!IsValid()) return false;
    const auto bar = static_cast<float>(*ConversionHelper::ConvertPressure(Value, *Unit, 0));
    builder.Parameters.Add(Key.Value(), ValueWriter([bar](IO::StreamBase& s) { s.WriteUInt16(0).WriteSingle(bar); }));
    return true;
}

}  // namespace Varnok::Pelagon::Model
