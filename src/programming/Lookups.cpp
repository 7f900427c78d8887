/*
 * Keeps one value per meter size in a single base unit and converts it when another unit is asked
 * for. A request finds the size first, then goes through litres to the wanted unit. The two tables
 * are built on the first call that needs them and then shared by reference; the language runs that
 * build once even if several threads arrive together.
 */
#include "programming/Lookups.hpp"

#include <initializer_list>
#include <utility>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "platform/model/ConversionHelper.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::Model::ConversionHelper;

void ConvertableValues::Add(MeterSize size, double value) {
    // emplace does not overwrite, so a repeated size raises the exception and the first value
    // stays.
    if (!values_.emplace(size, value).second)
        throw ArgumentException("An item with the same key has already been added.");
}

std::optional<double> ConvertableValues::Lookup(MeterSize size) const {
    const auto it = values_.find(size);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<double> ConvertableValues::operator()(MeterSize size, VolumeUnit unit) const {
    const auto value = Lookup(size);
    // The unit is checked before any conversion, so a number cast to VolumeUnit that names no
    // member ends here.
    if (!value || !EnumName(unit)) return std::nullopt;
    // The base unit skips the trip through litres and its rounding: size 4 of SMOC in US gallons
    // is exactly 30. In cubic metres the same 30 becomes about 113.6 litres and then about 0.1136.
    if (unit == baseUnit_) return value;
    const double liters = ConversionHelper::ConvertToLiters(static_cast<int>(baseUnit_), *value);
    return ConversionHelper::ConvertFromLiters(static_cast<int>(unit), liters);
}

namespace {

// The sizes are the numeric values of MeterSize. A size listed twice makes the first call of the
// table throw, and the next call tries the build again.
ConvertableValues Table(VolumeUnit baseUnit, std::initializer_list<std::pair<int, double>> entries) {
    ConvertableValues table(baseUnit);
    for (const auto& [size, value] : entries) table.Add(static_cast<MeterSize>(size), value);
    return table;
}

}  // namespace

const ConvertableValues& Lookups::SMOC() {
    static const ConvertableValues table = Table(VolumeUnit::USGallons, {{4, 30},
                                                                         {5, 40},
                                                                         {6, 62},
                                                                         {8, 150},
                                                                         {9, 220},
                                                                         {11, 560},
                                                                         {12, 1100},
                                                                         {14, 2000},
                                                                         {15, 3500},
                                                                         {16, 4500},
                                                                         {17, 5500}});
    return table;
}

const ConvertableValues& Lookups::NominalFlowRate() {
    // This table covers fewer sizes than SMOC: 8, 9, 16 and 17 have a capacity there but no flow
    // rate here.
    static const ConvertableValues table = Table(VolumeUnit::CubicMeters, {{4, 0.00189271},
                                                                           {5, 0.00252362},
                                                                           {6, 0.00403779},
                                                                           {11, 0.0353307},
                                                                           {12, 0.0693995},
                                                                           {14, 0.126181},
                                                                           {15, 0.220817}});
    return table;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
