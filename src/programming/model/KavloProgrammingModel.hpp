#pragma once
// The electronic meter's programming model: the names of its encoder settings,
// its unit tables and the choice lists the programming screen offers.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/collections/LazyDictionary.hpp"
#include "programming/model/PelagonDataModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

class KavloProgrammingModel {
public:
    using CodeTable = Collections::LazyDictionary<std::int32_t, std::int32_t>;

    // The names of the encoder settings, as the front end sends them back.
    static constexpr std::string_view UnitOfMeasure_name = "Unit Of Measure";
    static constexpr std::string_view BillingUnit_name = "Billing Units";
    static constexpr std::string_view DigitsFromEncoder_name = "Digits From Encoder";
    static constexpr std::string_view DigitsFromEncoderDual_name = "Digits From Encoder - Dual";
    static constexpr std::string_view RateOfFlowUnit_name = "Rate Of Flow Unit";
    static constexpr std::string_view RateOfFlowTime_name = "Rate Of Flow Time";
    static constexpr std::string_view PressureUnit_name = "Pressure Unit";
    static constexpr std::string_view TemperatureUnit_name = "Temperature Unit";

    // Volume unit to the billing unit offered first; acre feet has none.
    static const CodeTable& BillingUnitDefaultsByUnit();
    // Volume unit to the totalizer's resolution exponent.
    static const CodeTable& UnitOfMeasureToResolution();
    static const Collections::LazyDictionary<std::string, std::uint16_t>& TemperatureUnitNameToUint();

    // Each call builds a new list.
    // Clear durations in seconds.
    static DataSource<std::uint32_t> AlarmDurationDataSource();
    static DataSource<std::int32_t> SizeDataSource();
    static DataSource<std::int32_t> UnitOfVolumeDataSource();
    static DataSource<std::int32_t> DigitsFromEncoderDataSource();
    static DataSource<std::int32_t> RateOfFlowTimeDataSource();
    static DataSource<std::uint16_t> TemperatureUnitDataSource();
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
