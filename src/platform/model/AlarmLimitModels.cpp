/*
 * Looks up the name of a limit's unit and adds it to the values the threshold base class already
 * lists.
 */
#include "platform/model/AlarmLimitModels.hpp"

namespace Varnok::Pelagon::Model {

std::optional<std::string> AlarmLimitData::UnitName() const {
    if (!IsValid()) return std::nullopt;
    // UnitNames is virtual: the reverse total looks its code up among volumes, the others among
    // flow rates.
    const auto& names = UnitNames();
    const auto it = names.find(*Unit);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

void AlarmLimitData::VisitProperties(const PropertyVisitor& visit) const {
    ThresholdModel::VisitProperties(visit);
    visit("UnitName", ToProperty(UnitName()));
}

}  // namespace Varnok::Pelagon::Model
