#include "platform/model/AlarmLimitModels.hpp"

namespace Varnok::Pelagon::Model {

namespace {
// u16 unit code, then the 32-bit float limit.
constexpr int32_t LimitValueLength = 6;
}  // namespace

void AlarmLimitData::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) {
        parameter->Data->SeekToBeginning();
        // A value cut short would read its missing bytes as 0xFF: no limit rather than a made-up one.
        if (parameter->Data->HasData(LimitValueLength)) {
            Unit = parameter->Data->ReadUInt16();
            Value = static_cast<double>(parameter->Data->ReadSingle());
        }
    }
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::string> AlarmLimitData::UnitName() const {
    if (!IsValid()) return std::nullopt;
    const auto& names = UnitNames();
    const auto it = names.find(*Unit);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

void AlarmLimitData::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Unit", ToProperty(Unit));
    visit("Value", ToProperty(Value));
    visit("UnitName", ToProperty(UnitName()));
}

}  // namespace Varnok::Pelagon::Model
