// The programming screen's choice lists, unit tables and display texts.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "platform/model/PelagonDataModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PelagonDataModel.hpp"
#include "support/golden/Golden.hpp"

using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using Varnok::Pelagon::Model::VolumeUnit;

namespace {

// Lists of different entry types share this as long as they have EnumValue and StringValue. List
// order is kept, so a reordered choice changes the text too.
template <class List>
std::string Entries(const List& list) {
    std::string text;
    for (const auto& entry : list) text += fmt::format(" {}={}", entry.EnumValue, entry.StringValue);
    return text;
}

// For tables whose elements unpack into key and value; the order is that of the table's own
// iteration.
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
    // Each list takes one line, its name and then its entries, so a difference in the golden text
    // points straight at the list that changed.
    auto line = [&](const char* name, const std::string& entries) { text += fmt::format("{}:{}\n", name, entries); };
    // The names without a prefix come from KavloProgrammingModel and those with "P." from
    // PelagonDataModel. Both classes have lists of the same name, such as Size and
    // DigitsFromEncoder, and the prefix keeps them apart.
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
    // The comparison covers the whole text, so adding, renaming or moving an entry in one of these
    // lists needs the golden text changed with it.
    Varnok::Testing::ExpectGolden("programming/golden/PelagonDataSources.txt", text);
}

TEST(PelagonDataModel, HumanizersAsOneTable) {
    using P = PelagonDataModel;
    std::string text;
    // Negative, zero and positive exponents, with a jump to 16, cover more than the neighbouring
    // steps.
    for (const int exponent : {-4, -3, -2, -1, 0, 1, 5, 6, 16})
        text += fmt::format("billing {} = {}\n", exponent, P::HumanizeBillingUnit(exponent));
    // The argument is optional: an empty one is labelled -1 in the text, while 7 is a cast code
    // and Unknown a real member.
    for (const std::optional<VolumeUnit> unit :
         {std::optional(VolumeUnit::Liters), std::optional(VolumeUnit::HectoLeters),
          std::optional(VolumeUnit::USGallons), std::optional(VolumeUnit::FluidBarrel),
          std::optional(static_cast<VolumeUnit>(7)), std::optional(VolumeUnit::Unknown), std::optional<VolumeUnit>()})
        text += fmt::format("unit {} = {}\n", unit ? static_cast<int>(*unit) : -1, P::HumanizeUnitOfMeasure(unit));
    // The loop runs over int and casts in the call, so fmt prints the label as a number and the
    // function still gets its byte.
    for (const int dials : {0, 6, 254, 255})
        text += fmt::format("dials {} = {}\n", dials, P::HumanizeMeterReadingDialCount(static_cast<uint8_t>(dials)));
    for (const int status : {0x00, 0x01, 0x30, 0xC0})
        text +=
            fmt::format("sensor {:02X} = {}\n", status, P::HumanizeQuorinSensorStatus(static_cast<uint8_t>(status)));
    text += fmt::format("battery 3605 = {}\n", P::HumanizeBatteryVoltage(3605));
    // Both tables are indexed directly with every code here, -1 included, so they have to return
    // some text for each; an exception would fail the test before the comparison.
    for (const int code : {0, 1, 9, 15, 16, 21, 22, -1})
        text += fmt::format("size {} = {}; type {} = {}\n", code, P::KnownMeterSizes()[code], code,
                            P::KnownMeterTypes()[code]);
    Varnok::Testing::ExpectGolden("programming/golden/PelagonHumanized.txt", text);
}

TEST(PelagonDataModel, UnitNamesAreTheKeyModelsTablesAndListsAreNewPerCall) {
    // Addresses are compared, not contents: the programming model must hand out the very table of
    // the key model, so that the two cannot drift apart.
    EXPECT_EQ(&PelagonDataModel::VolumeUnitNames(), &Varnok::Pelagon::Model::PelagonDataModel::VolumeUnitNames());
    EXPECT_EQ(&PelagonDataModel::FlowRateUnitNames(), &Varnok::Pelagon::Model::PelagonDataModel::FlowRateUnitNames());
    EXPECT_EQ(&PelagonDataModel::PressureUnitNames(), &Varnok::Pelagon::Model::PelagonDataModel::PressureUnitNames());
    EXPECT_EQ(&PelagonDataModel::TempuratureUnitNames(),
              &Varnok::Pelagon::Model::PelagonHelper::TempuratureUnitIndex_Names);

    // Emptying the list held here must not reach the next caller, who still gets six entries.
    auto first = KavloProgrammingModel::DigitsFromEncoderDataSource();
    first.clear();
    EXPECT_EQ(KavloProgrammingModel::DigitsFromEncoderDataSource().size(), 6u);
    auto pressure = PelagonDataModel::PressureUnitDataSource();
    // The same holds for editing an entry in place: the next call still begins with "PSI".
    pressure[0].StringValue = "changed";
    EXPECT_EQ(PelagonDataModel::PressureUnitDataSource()[0].StringValue, "PSI");
}

TEST(PelagonDataModel, PlainTablesFailOnAMissingKey) {
    // Indexing these tables with an absent key throws, where std::map would insert a default and
    // return it.
    EXPECT_THROW(KavloProgrammingModel::BillingUnitDefaultsByUnit()[9], Varnok::KeyNotFoundException);
    EXPECT_THROW(PelagonDataModel::UnitOfMeasureToResolution()[9], Varnok::KeyNotFoundException);
    // This table is the exception and answers -1 for an absent unit, while the table of the same
    // name in PelagonDataModel throws. Swapping one for the other changes what a caller must
    // handle.
    EXPECT_EQ(KavloProgrammingModel::UnitOfMeasureToResolution()[9], -1);
    // The lookup goes by display name, and "Kelvin" is not among the names this table accepts.
    EXPECT_THROW(KavloProgrammingModel::TemperatureUnitNameToUint()["Kelvin"], Varnok::KeyNotFoundException);
}
