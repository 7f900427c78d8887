/*
 * Supplies the code-to-name tables for volume, flow rate and pressure units. Each table is built
 * on the first call and handed out by const reference, so callers look codes up with find or at
 * and must handle a code that has no entry.
 */
#include "platform/model/PelagonDataModel.hpp"

namespace Varnok::Pelagon::Model {

const PelagonDataModel::UnitNameTable& PelagonDataModel::VolumeUnitNames() {
    // These texts are not interchangeable with those of PelagonHelper: US gallons read "US
    // Gallons" here and "Gallons" there, so a name from this table may not be found in
    // VolumeName_UnitEnum.
    static const UnitNameTable names{
        {0, "Liters"},           {1, "HectoLiter"},
        {2, "Cubic Meters"},     {3, "Cubic Feet"},
        {4, "US Gallons"},       {5, "Mega US Gallons"},
        {6, "Imperial Gallons"}, {9, "Acre Feet"},
        {10, "Oil Barrel"},      {11, "Mega Imperial Gallons"},
        {12, "Fluid Barrel"},    {16, "Custom Volume Unit"},
    };
    return names;
}

const PelagonDataModel::UnitNameTable& PelagonDataModel::FlowRateUnitNames() {
    // Keyed by code, not by position: in a plain array the gap after 15 would shift the later
    // names.
    static const UnitNameTable names{
        {0, "Liters per Second"},
        {1, "Liters per Minute"},
        {2, "Liters per Hour"},
        {3, "Cubic Meters per Second"},
        {4, "Cubic Meters per Minute"},
        {5, "Cubic Meters per Hour"},
        {6, "Cubic Feet per Second"},
        {7, "Cubic Feet per Minute"},
        {8, "Cubic Feet per Hour"},
        {9, "Gallons per Second"},
        {10, "Gallons per Minute"},
        {11, "Gallons per Hour"},
        {12, "Megagallons per Day"},
        {13, "Imperial Gallons per Second"},
        {14, "Imperial Gallons per Minute"},
        {15, "Imperial Gallons per Hour"},
        {17, "Fluid Ounces per Minute"},
        {18, "Barrels per Minutes"},
        {19, "Imperial Megagallons per Day"},
        {20, "Oil Barrels per Day"},
        {21, "Acre Feet per Day"},
        {22, "Fluid Barrels per Day"},
        {23, "Imperial Barrels per Day"},
        {24, "Custom Flow Rate Unit"},
    };
    return names;
}

const PelagonDataModel::UnitNameTable& PelagonDataModel::PressureUnitNames() {
    // PelagonHelper::PressureUnitIndex_Names repeats these two entries, so a change here needs one
    // there.
    static const UnitNameTable names{{0, "Bar"}, {1, "PSI"}};
    return names;
}

}  // namespace Varnok::Pelagon::Model
