// The programming screen's choice lists, unit tables and display texts.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "platform/model/PelagonDataModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PelagonDataModel.hpp"

using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using Varnok::Pelagon::Model::VolumeUnit;

namespace {

template <class List>
std::string Entries(const List& list) {
    std::string text;
    for (const auto& entry : list) text += fmt::format(" {}={}", entry.EnumValue, entry.StringValue);
    return text;
}

template <class Table>
std::string Pairs(const Table& table) {
    std::string text;
    for (const auto& [key, value] : table) text += fmt::format(" {}={}", key, value);
    return text;
}

}  // namespace

TEST(PelagonDataModel, ChoiceListsAndTablesAsOneTable) {
    using K = KavloProgrammingModel;
    using P = PelagonDataModel;
    std::string text;
    auto line = [&](const char* name, const std::string& entries) { text += fmt::format("{}:{}\n", name, entries); };
    line("AlarmDuration", Entries(K::AlarmDurationDataSource()));
    line("Size", Entries(K::SizeDataSource()));
    line("UnitOfVolume", Entries(K::UnitOfVolumeDataSource()));
    line("DigitsFromEncoder", Entries(K::DigitsFromEncoderDataSource()));
    line("RateOfFlowTime", Entries(K::RateOfFlowTimeDataSource()));
    line("TemperatureUnit", Entries(K::TemperatureUnitDataSource()));
    line("BillingDefaults", Pairs(K::BillingUnitDefaultsByUnit()));
    line("Resolution", Pairs(K::UnitOfMeasureToResolution()));
    line("TemperatureNames", Pairs(K::TemperatureUnitNameToUint()));
    line("P.PressureUnit", Entries(P::PressureUnitDataSource()));
    line("P.UnitOfMeasure", Entries(P::UnitOfMeasureDataSource()));
    line("P.DigitsFromEncoder", Entries(P::DigitsFromEncoderDataSource()));
    line("P.Size", Entries(P::SizeDataSource()));
    line("P.BillingDefaults", Pairs(P::BillingUnitDefaultsByUnit()));
    line("P.Resolution", Pairs(P::UnitOfMeasureToResolution()));
    line("P.BillingOptions", Entries(P::BillingUnitOptions()));
    line("P.Temperature", Pairs(P::TempuratureUnitNames()));
    line("P.Sizes", Pairs(P::KnownMeterSizes()));
    EXPECT_EQ(
        text,
        R"(AlarmDuration: 1296000=15-days 3024000=35-days 3888000=45-days 5184000=60-days 6480000=75-days 7776000=90-days
Size: 11=3" 12=4"
UnitOfVolume: 4=Gallons 3=Cubic Feet 2=Cubic Meters 0=Liters 6=Imperial Gallons
DigitsFromEncoder: 4=4 5=5 6=6 7=7 8=8 9=9
RateOfFlowTime: 0=Second 1=Minute 2=Hour
TemperatureUnit: 0=Celsius 1=Fahrenheit
BillingDefaults: 4=3 3=2 2=0 0=3 6=3
Resolution: 4=-1 3=-2 2=-3 0=0 6=-1 9=-1
TemperatureNames: Celsius=0 Fahrenheit=1
P.PressureUnit: 1=PSI 0=Bar
P.UnitOfMeasure: 4=Gallons 3=Cubic Feet 2=Cubic Meters 0=Liters 6=Imperial Gallons
P.DigitsFromEncoder: 4=4 5=5 6=6 7=7 8=8 9=9
P.Size: 11=3" 12=4"
P.BillingDefaults: 4=3 3=2 2=0 0=3 6=3
P.Resolution: 4=-1 3=-2 2=-3 0=0 6=-1
P.BillingOptions: 5=100000 4=10000 3=1000 2=100 1=10 0=1 -1=0.1 -2=0.01
P.Temperature: 0=Celsius 1=Fahrenheit 2=Kelvin
P.Sizes: 0=Custom 1=6mm or 1 / 8" 2=8mm or 1 / 4" 3=10mm or 3 / 8" 4=15mm or 5 / 8" 5=20mm or 3 / 4" 6=25mm or 1" 7=32mm or 1 - 1 / 4" 8=40mm or 1 - 1 / 2" 9=50mm or 2" 10=65mm or 2 - 1 / 2" 11=75mm or 3" 12=100mm or 4" 13=125mm or 5" 14=150mm or 6" 15=200mm or 8"
)");
}

TEST(PelagonDataModel, HumanizersAsOneTable) {
    using P = PelagonDataModel;
    std::string text;
    for (const int exponent : {-4, -3, -2, -1, 0, 1, 5, 6, 16})
        text += fmt::format("billing {} = {}\n", exponent, P::HumanizeBillingUnit(exponent));
    for (const std::optional<VolumeUnit> unit :
         {std::optional(VolumeUnit::Liters), std::optional(VolumeUnit::HectoLeters),
          std::optional(VolumeUnit::USGallons), std::optional(VolumeUnit::FluidBarrel),
          std::optional(static_cast<VolumeUnit>(7)), std::optional(VolumeUnit::Unknown), std::optional<VolumeUnit>()})
        text += fmt::format("unit {} = {}\n", unit ? static_cast<int>(*unit) : -1, P::HumanizeUnitOfMeasure(unit));
    for (const int dials : {0, 6, 254, 255})
        text += fmt::format("dials {} = {}\n", dials, P::HumanizeMeterReadingDialCount(static_cast<uint8_t>(dials)));
    for (const int status : {0x00, 0x01, 0x30, 0xC0})
        text +=
            fmt::format("sensor {:02X} = {}\n", status, P::HumanizeQuorinSensorStatus(static_cast<uint8_t>(status)));
    text += fmt::format("battery 3605 = {}\n", P::HumanizeBatteryVoltage(3605));
    for (const int code : {0, 1, 9, 15, 16, 21, 22, -1})
        text += fmt::format("size {} = {}; type {} = {}\n", code, P::KnownMeterSizes()[code], code,
                            P::KnownMeterTypes()[code]);
    EXPECT_EQ(text, R"(billing -4 = 0.0001
billing -3 = 0.001
billing -2 = 0.01
billing -1 = 0.1
billing 0 = 1
billing 1 = 10
billing 5 = 100000
billing 6 = 1000000
billing 16 = 1E+16
unit 0 = Liters
unit 1 = Hecto Leters
unit 4 = Gallons
unit 12 = Fluid Barrel
unit 7 = Unkonwn
unit 65535 = Unkonwn
unit -1 = Unkonwn
dials 0 = 0
dials 6 = 6
dials 254 = 254
dials 255 = Unknown or Invalid
sensor 00 = 
sensor 01 = Pressure transducer ADC reading is reflecting invalid data
sensor 30 = ASIC reset has occurred, IR message received
sensor C0 = 
battery 3605 = 3.605
size 0 = Custom; type 0 = TBD
size 1 = 6mm or 1 / 8"; type 1 = TBD
size 9 = 50mm or 2"; type 9 = Disc Meter 8
size 15 = 200mm or 8"; type 15 = Turbine Meter 6
size 16 = Unknown; type 16 = Turbine Meter 7
size 21 = Unknown; type 21 = Compound Meter Low Side
size 22 = Unknown; type 22 = Unknown
size -1 = Unknown; type -1 = Unknown
)");
}

TEST(PelagonDataModel, UnitNamesAreTheKeyModelsTablesAndListsAreNewPerCall) {
    EXPECT_EQ(&PelagonDataModel::VolumeUnitNames(), &Varnok::Pelagon::Model::PelagonDataModel::VolumeUnitNames());
    EXPECT_EQ(&PelagonDataModel::FlowRateUnitNames(), &Varnok::Pelagon::Model::PelagonDataModel::FlowRateUnitNames());
    EXPECT_EQ(&PelagonDataModel::PressureUnitNames(), &Varnok::Pelagon::Model::PelagonDataModel::PressureUnitNames());
    EXPECT_EQ(&PelagonDataModel::TempuratureUnitNames(),
              &Varnok::Pelagon::Model::PelagonHelper::TempuratureUnitIndex_Names);

    auto first = KavloProgrammingModel::DigitsFromEncoderDataSource();
    first.clear();
    EXPECT_EQ(KavloProgrammingModel::DigitsFromEncoderDataSource().size(), 6u);
    auto pressure = PelagonDataModel::PressureUnitDataSource();
    pressure[0].StringValue = "changed";
    EXPECT_EQ(PelagonDataModel::PressureUnitDataSource()[0].StringValue, "PSI");
}

TEST(PelagonDataModel, PlainTablesFailOnAMissingKey) {
    EXPECT_THROW(KavloProgrammingModel::BillingUnitDefaultsByUnit()[9], Varnok::KeyNotFoundException);
    EXPECT_THROW(PelagonDataModel::UnitOfMeasureToResolution()[9], Varnok::KeyNotFoundException);
    EXPECT_EQ(KavloProgrammingModel::UnitOfMeasureToResolution()[9], -1);
    EXPECT_THROW(KavloProgrammingModel::TemperatureUnitNameToUint()["Kelvin"], Varnok::KeyNotFoundException);
}
