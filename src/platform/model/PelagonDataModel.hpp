#pragma once
// The unit-name tables of the meter programming model, kept with the key
// models so the alarm limits and the programming screen read one table.
#include <cstdint>
#include <map>
#include <string>

namespace Varnok::Pelagon::Model {

struct PelagonDataModel {
    using UnitNameTable = std::map<uint16_t, std::string>;

    // Volume-unit code to its name (codes 7, 8 and 13 to 15 have none).
    static const UnitNameTable& VolumeUnitNames();
    // Flow-rate unit code to its name (code 16 has none).
    static const UnitNameTable& FlowRateUnitNames();
    // Pressure unit index to its name.
    static const UnitNameTable& PressureUnitNames();
};

}  // namespace Varnok::Pelagon::Model
