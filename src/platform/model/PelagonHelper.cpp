/*
 * Maps raw device codes to display text through fixed tables, switches and sentinel checks. Status
 * bytes go through BitTexts, which joins the text of each set bit, and volume units go through one
 * table that also feeds the reverse lookup. The one piece of changeable state is the screen
 * lookup, which SetScreenLookup installs and HumanizeScreens consults.
 */
#include "platform/model/PelagonHelper.hpp"

#include <array>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/text/StringExtensions.hpp"

namespace Varnok::Pelagon::Model {

namespace {

// A function-local static exists from its first use, so a lookup can be installed even during
// another file's static initialisation.
PelagonHelper::ScreenLookup& Screens() {
    static PelagonHelper::ScreenLookup lookup;
    return lookup;
}

// Texts come out in table order, whatever the order of the causes. Bits without a table row are
// dropped silently, and a value with no known bit yields no texts to join.
template <std::size_t N>
std::string BitTexts(uint32_t bits, const std::array<std::pair<uint32_t, std::string_view>, N>& table,
                     std::string_view delimiter) {
    std::vector<std::string_view> texts;
    for (const auto& [bit, text] : table)
        if ((bits & bit) != 0) texts.push_back(text);
    return StringExtensions::DelimitStrings(texts, delimiter);
}

}  // namespace

const std::map<VolumeUnit, std::string>& PelagonHelper::VolumeEnumUnitNames() {
    static const std::map<VolumeUnit, std::string> names{
        {VolumeUnit::Liters, "Liters"},
        {VolumeUnit::HectoLeters, "Hecto Leters"},
        {VolumeUnit::CubicMeters, "Cubic Meters"},
        {VolumeUnit::CubicFeet, "Cubic Feet"},
        {VolumeUnit::USGallons, "Gallons"},
        {VolumeUnit::MegaUSGallons, "Mega Gallons"},
        {VolumeUnit::ImperialGallons, "Imperial Gallons"},
        {VolumeUnit::AcreFeet, "Acre Feet"},
        {VolumeUnit::OilBarrel, "Oil Barrel"},
        {VolumeUnit::MegaImperialGallons, "Mega Imperial Gallons"},
        {VolumeUnit::FluidBarrel, "Fluid Barrel"},
    };
    return names;
}

const std::map<std::string, VolumeUnit>& PelagonHelper::VolumeName_UnitEnum() {
    // Derived from the forward table, so the two directions stay in step and a new unit is added
    // in one place. Should two units ever share a name, emplace would keep the one with the lower
    // enum value.
    static const std::map<std::string, VolumeUnit> reverse = [] {
        std::map<std::string, VolumeUnit> out;
        for (const auto& [unit, name] : VolumeEnumUnitNames()) out.emplace(name, unit);
        return out;
    }();
    return reverse;
}

// These two maps are built at program start, not on first use, so static initialisers in other
// files cannot count on them.
const std::map<uint16_t, std::string> PelagonHelper::TempuratureUnitIndex_Names{
    {0, "Celsius"}, {1, "Fahrenheit"}, {2, "Kelvin"}};
const std::map<uint16_t, std::string> PelagonHelper::PressureUnitIndex_Names{{0, "Bar"}, {1, "PSI"}};

double PelagonHelper::HumanizeBatteryVoltage(uint16_t millivolts) { return millivolts / 1000.0; }

std::string PelagonHelper::HumanizeTemperatureUnit(int32_t unit) {
    switch (unit) {
        case 0: return "\u00B0C";
        case 1: return "\u00B0F";
        default: return "Unknown";
    }
}

std::string PelagonHelper::HumanizeUnitOfMeasure(std::optional<VolumeUnit> unit) {
    if (unit) {
        const auto& names = VolumeEnumUnitNames();
        // find is used because the enum may hold a number with no row; such a unit falls through
        // to the same text as no unit.
        if (const auto it = names.find(*unit); it != names.end()) return it->second;
    }
    return "Unkonwn";
}

std::string PelagonHelper::HumanizeQuorinSensorStatus(uint8_t status) {
    static constexpr std::array<std::pair<uint32_t, std::string_view>, 6> table{{
        {0x01, "Pressure transducer ADC reading is reflecting invalid data"},
        {0x02, "Pressure transducer ADC reading has failed"},
        {0x04, "Pressure transducer ADC reading is beyond an acceptable threshold"},
        {0x08, "Pressure transducer ADC reading is below an acceptable threshold"},
        {0x10, "ASIC reset has occurred"},
        {0x20, "IR message received"},
    }};
    // A status of 0x21 gives the texts of 0x01 and 0x20, separated by a comma and a space.
    return BitTexts(status, table, ", ");
}

std::string PelagonHelper::HumanizeStatus(uint32_t status) {
    static constexpr std::array<std::pair<uint32_t, std::string_view>, 5> table{{
        {0x02, "Device Alarm"},
        {0x04, "Meter Reverse Flow"},
        {0x08, "Meter No Usage"},
        {0x10, "Meter Leak"},
        {0x20, "Meter/Encoder End of Life"},
    }};
    // The separator here is a bare comma: 0x12 gives "Device Alarm,Meter Leak". Bit 0x01 has no
    // text.
    return BitTexts(status, table, ",");
}

std::string PelagonHelper::HumanizeMeterReadingDialCount(uint8_t count) {
    if (count == 0xFF) return "Unknown or Invalid";
    return fmt::format("{}", count);
}

std::string PelagonHelper::HumanizeRawTemp(uint16_t tenthsCelsius) {
    // The sentinel must be tested before the division, which would show it as 3276 degrees. The
    // division is on integers and drops the tenth: 215 becomes 21.
    if (tenthsCelsius == 0x7FFF) return "Invalid";
    return fmt::format("{} {}", tenthsCelsius / 10, "\u00B0C");
}

std::optional<std::string> PelagonHelper::HumanizeScreens(uint8_t screenId) {
    const auto& lookup = Screens();
    // Calling an empty std::function throws, so a lookup not yet installed is answered with no
    // name.
    if (!lookup) return std::nullopt;
    return lookup(screenId);
}

// Replaces any earlier lookup; an empty function removes it.
void PelagonHelper::SetScreenLookup(ScreenLookup lookup) { Screens() = std::move(lookup); }

}  // namespace Varnok::Pelagon::Model
