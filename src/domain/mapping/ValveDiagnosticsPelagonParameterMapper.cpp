/*
 * Decodes the valve's diagnostics value: a 32-bit age of the last movement in seconds, then a
 * 16-bit battery measure. Both are read before anything is added. The battery grade is added for
 * any measure, the movement time only when there is one.
 */
#include "domain/mapping/ValveDiagnosticsPelagonParameterMapper.hpp"

#include "core/text/DateText.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Mapping {

namespace {

std::shared_ptr<Model::SingleDeviceParameter> ValveParameter(std::string_view name, std::string value,
                                                             std::string valueType) {
    return Models::StringParameter(Model::GroupAndOrder::Valve, name, std::move(value), valueType);
}

// A higher measure is a worse battery, so the highest limit is tested first: 455 is GOOD, 456 to
// 467 LOW, 468 REPLACE.
std::string BatteryLife(uint16_t measure) {
    if (measure >= 468) return "REPLACE";
    if (measure >= 456) return "LOW";
    return "GOOD";
}

}  // namespace

void ValveDiagnosticsPelagonParameterMapper::Map(const ParameterPtr& parameter, IReadResponse& response) {
    if (!parameter || !parameter->Data) throw EndOfStreamException();
    auto& data = *parameter->Data;
    const int32_t seconds = data.ReadInt32();
    const uint16_t battery = data.ReadUInt16();
    response.Parameters().Add(ValveParameter(Parameters::ValveBatteryLife, BatteryLife(battery), "battery-life"));
    // -1 stands for no movement.
    if (seconds == -1) return;
    const auto moved =
        DateTime::SpecifyKind(time_->UtcNow(), DateTimeKind::Utc).AddSeconds(-static_cast<double>(seconds));
    response.Parameters().Add(
        ValveParameter(Parameters::ValveLastMovementTime, Text::FullRoundTripDateText(moved), "date-time"));
}

}  // namespace Varnok::Ostrel::Mapping
