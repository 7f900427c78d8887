#pragma once
// The programming screen's unit names, choice lists and display texts. The
// unit-name tables are the key models' own (no copies); this adds what only
// the programming screen offers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/collections/LazyDictionary.hpp"
#include "domain/meter/NameValue.hpp"
#include "platform/model/PelagonDataModel.hpp"
#include "platform/model/Units.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

template <class T>
using UnitNameAndValue = Varnok::Model::UnitNameAndValue<T>;
template <class T>
using DataSource = std::vector<UnitNameAndValue<T>>;

// VolumeUnitNames, FlowRateUnitNames and PressureUnitNames come from the key models' table.
struct PelagonDataModel : Varnok::Pelagon::Model::PelagonDataModel {
    using CodeTable = Collections::LazyDictionary<std::int32_t, std::int32_t>;
    using NameTable = Collections::LazyDictionary<std::int32_t, std::string>;

    // 0 Celsius, 1 Fahrenheit, 2 Kelvin.
    static const UnitNameTable& TempuratureUnitNames();
    // Volume unit to the billing unit (resolution exponent) offered first.
    static const CodeTable& BillingUnitDefaultsByUnit();
    // Volume unit to the totalizer's resolution exponent (acre feet has none here).
    static const CodeTable& UnitOfMeasureToResolution();
    // The billing units, largest first, with their texts.
    static const DataSource<std::int32_t>& BillingUnitOptions();
    // A code without a name reads "Unknown".
    static const NameTable& KnownMeterSizes();
    static const NameTable& KnownMeterTypes();

    // Each call builds a new list.
    static DataSource<std::uint16_t> PressureUnitDataSource();
    static DataSource<std::int32_t> UnitOfMeasureDataSource();
    static DataSource<std::int32_t> DigitsFromEncoderDataSource();
    static DataSource<std::int32_t> SizeDataSource();

    // -2 to 5 as their decimal texts; any other exponent as 10 to its power.
    static std::string HumanizeBillingUnit(std::int32_t value);
    // "Unkonwn" (so spelled) for no unit and codes without a name.
    static std::string HumanizeUnitOfMeasure(std::optional<Varnok::Pelagon::Model::VolumeUnit> unit);
    static std::string HumanizeMeterReadingDialCount(std::uint8_t count);
    static std::string HumanizeQuorinSensorStatus(std::uint8_t status);
    static double HumanizeBatteryVoltage(std::uint16_t millivolts);
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
