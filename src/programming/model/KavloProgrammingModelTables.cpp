// The programming model's fixed tables and choice lists.
#include <array>

#include "platform/model/PelagonHelper.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::Model::PelagonHelper;
using Varnok::Pelagon::Model::VolumeUnit;

// Values are powers of ten: unit 4 starts at 3, a billing unit of 1000. PelagonDataModel holds a
// separate table with the same pairs, so a change here does not reach it.
const KavloProgrammingModel::CodeTable& KavloProgrammingModel::BillingUnitDefaultsByUnit() {
    static const CodeTable table{{4, 3}, {3, 2}, {2, 0}, {0, 3}, {6, 3}};
    return table;
}

// Also powers of ten, so -3 stands for 0.001. This table has an entry for unit 9, which the one in
// PelagonDataModel lacks.
const KavloProgrammingModel::CodeTable& KavloProgrammingModel::UnitOfMeasureToResolution() {
    static const CodeTable table{{4, -1}, {3, -2}, {2, -3}, {0, 0}, {6, -1}, {9, -1}};
    return table;
}

// The reverse of TemperatureUnitDataSource; names and codes must agree in both.
const Collections::LazyDictionary<std::string, std::uint16_t>& KavloProgrammingModel::TemperatureUnitNameToUint() {
    static const Collections::LazyDictionary<std::string, std::uint16_t> table{{"Celsius", 0}, {"Fahrenheit", 1}};
    return table;
}

// Each value is the number of days times 86400, as in 15 * 86400 = 1296000. DurationItem offers
// these as its selections and divides by the same factor for display.
DataSource<std::uint32_t> KavloProgrammingModel::AlarmDurationDataSource() {
    return {{1296000, "15-days"}, {3024000, "35-days"}, {3888000, "45-days"},
            {5184000, "60-days"}, {6480000, "75-days"}, {7776000, "90-days"}};
}

// The codes match those of PelagonDataModel::KnownMeterSizes, where 11 is 3" and 12 is 4".
DataSource<std::int32_t> KavloProgrammingModel::SizeDataSource() { return {{11, "3\""}, {12, "4\""}}; }

DataSource<std::int32_t> KavloProgrammingModel::UnitOfVolumeDataSource() {
    // The order here is the order of the choices; the texts come from the shared name table.
    static constexpr std::array units{VolumeUnit::USGallons, VolumeUnit::CubicFeet, VolumeUnit::CubicMeters,
                                      VolumeUnit::Liters, VolumeUnit::ImperialGallons};
    DataSource<std::int32_t> list;
    for (const auto unit : units)
        list.emplace_back(static_cast<std::int32_t>(unit), PelagonHelper::VolumeEnumUnitNames().at(unit));
    return list;
}

DataSource<std::int32_t> KavloProgrammingModel::DigitsFromEncoderDataSource() {
    return {{4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}};
}

DataSource<std::int32_t> KavloProgrammingModel::RateOfFlowTimeDataSource() {
    return {{0, "Second"}, {1, "Minute"}, {2, "Hour"}};
}

DataSource<std::uint16_t> KavloProgrammingModel::TemperatureUnitDataSource() {
    return {{0, "Celsius"}, {1, "Fahrenheit"}};
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
