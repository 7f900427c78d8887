/*
 * Supplies the texts and choice lists for meter settings: units, billing units, sizes and meter
 * types. Fixed tables are built on first use and returned by reference, while the choice lists are
 * returned by value. Several lists and display texts are passed through from KavloProgrammingModel
 * and PelagonHelper, so a change there shows here too. The billing unit and resolution tables are
 * held here in their own right.
 */
#include "programming/model/PelagonDataModel.hpp"

#include <cmath>

#include "core/text/CompositeFormat.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::Model::PelagonHelper;
using Varnok::Pelagon::Model::VolumeUnit;

namespace {

// The second argument supplies the text for a code not in the list, so a lookup of an unlisted
// size or type can still be displayed.
PelagonDataModel::NameTable UnknownForMissing(std::initializer_list<PelagonDataModel::NameTable::value_type> names) {
    return PelagonDataModel::NameTable(names, [](const std::int32_t&) { return std::string("Unknown"); });
}

}  // namespace

const PelagonDataModel::UnitNameTable& PelagonDataModel::TempuratureUnitNames() {
    return PelagonHelper::TempuratureUnitIndex_Names;
}

// Unit 2 starts at exponent 0, a billing unit of 1. KavloProgrammingModel has its own table with
// the same pairs; keep the two in step.
const PelagonDataModel::CodeTable& PelagonDataModel::BillingUnitDefaultsByUnit() {
    static const CodeTable table{{4, 3}, {3, 2}, {2, 0}, {0, 3}, {6, 3}};
    return table;
}

// Powers of ten: -2 stands for 0.01. The table of the same name in KavloProgrammingModel also
// covers unit 9.
const PelagonDataModel::CodeTable& PelagonDataModel::UnitOfMeasureToResolution() {
    static const CodeTable table{{4, -1}, {3, -2}, {2, -3}, {0, 0}, {6, -1}};
    return table;
}

// Each code is the exponent of its text, as 3 is for "1000". HumanizeBillingUnit searches this
// list, so a changed text also changes what it returns.
const DataSource<std::int32_t>& PelagonDataModel::BillingUnitOptions() {
    static const DataSource<std::int32_t> options{{5, "100000"}, {4, "10000"}, {3, "1000"}, {2, "100"},
                                                  {1, "10"},     {0, "1"},     {-1, "0.1"}, {-2, "0.01"}};
    return options;
}

// Codes 11 and 12 are the ones SizeDataSource offers, so their meaning must stay the same in both
// places.
const PelagonDataModel::NameTable& PelagonDataModel::KnownMeterSizes() {
    static const NameTable sizes = UnknownForMissing({
        {0, "Custom"},
        {1, "6mm or 1 / 8\""},
        {2, "8mm or 1 / 4\""},
        {3, "10mm or 3 / 8\""},
        {4, "15mm or 5 / 8\""},
        {5, "20mm or 3 / 4\""},
        {6, "25mm or 1\""},
        {7, "32mm or 1 - 1 / 4\""},
        {8, "40mm or 1 - 1 / 2\""},
        {9, "50mm or 2\""},
        {10, "65mm or 2 - 1 / 2\""},
        {11, "75mm or 3\""},
        {12, "100mm or 4\""},
        {13, "125mm or 5\""},
        {14, "150mm or 6\""},
        {15, "200mm or 8\""},
    });
    return sizes;
}

const PelagonDataModel::NameTable& PelagonDataModel::KnownMeterTypes() {
    // The model names of 2 to 21 are placeholders until the maker's names are confirmed.
    static const NameTable types = UnknownForMissing({
        {0, "TBD"},
        {1, "TBD"},
        {2, "Disc Meter 1"},
        {3, "Disc Meter 2"},
        {4, "Disc Meter 3"},
        {5, "Disc Meter 4"},
        {6, "Disc Meter 5"},
        {7, "Disc Meter 6"},
        {8, "Disc Meter 7"},
        {9, "Disc Meter 8"},
        {10, "Turbine Meter 1"},
        {11, "Turbine Meter 2"},
        {12, "Turbine Meter 3"},
        {13, "Turbine Meter 4"},
        {14, "Turbine Meter 5"},
        {15, "Turbine Meter 6"},
        {16, "Turbine Meter 7"},
        {17, "Turbine Meter 8"},
        {18, "Turbine Meter 9"},
        {19, "Turbine Meter 10"},
        {20, "Compound Meter High Side"},
        {21, "Compound Meter Low Side"},
    });
    return types;
}

// Puts unit 1 ahead of unit 0 in the choices. The texts are taken from the shared name table,
// which must hold both codes.
DataSource<std::uint16_t> PelagonDataModel::PressureUnitDataSource() {
    const auto& names = PressureUnitNames();
    return {{1, names.at(1)}, {0, names.at(0)}};
}

DataSource<std::int32_t> PelagonDataModel::UnitOfMeasureDataSource() {
    return KavloProgrammingModel::UnitOfVolumeDataSource();
}

DataSource<std::int32_t> PelagonDataModel::DigitsFromEncoderDataSource() {
    return KavloProgrammingModel::DigitsFromEncoderDataSource();
}

DataSource<std::int32_t> PelagonDataModel::SizeDataSource() { return KavloProgrammingModel::SizeDataSource(); }

// Takes the text from the options when the exponent is listed, so 2 gives "100".
std::string PelagonDataModel::HumanizeBillingUnit(std::int32_t value) {
    for (const auto& option : BillingUnitOptions())
        if (option.EnumValue == value) return option.StringValue;
    // For an unlisted exponent the power itself is formatted: 6 hands 1000000 to the formatter,
    // and -3 hands it 0.001.
    return Text::Format("{0}", std::pow(10.0, value));
}

std::string PelagonDataModel::HumanizeUnitOfMeasure(std::optional<VolumeUnit> unit) {
    return PelagonHelper::HumanizeUnitOfMeasure(unit);
}

std::string PelagonDataModel::HumanizeMeterReadingDialCount(std::uint8_t count) {
    return PelagonHelper::HumanizeMeterReadingDialCount(count);
}

std::string PelagonDataModel::HumanizeQuorinSensorStatus(std::uint8_t status) {
    return PelagonHelper::HumanizeQuorinSensorStatus(status);
}

double PelagonDataModel::HumanizeBatteryVoltage(std::uint16_t millivolts) {
    return PelagonHelper::HumanizeBatteryVoltage(millivolts);
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
