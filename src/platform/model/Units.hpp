/*
 * Ties the numbers of unit enumerations to display texts at compile time, so looking up a text
 * needs no set-up and no shared mutable state. Each described enumeration carries one text per
 * member, and Description searches that table by value. VarnokEnumDisplayValues adds a second
 * table for VolumeUnit with plural, singular and short forms. Both tables are chosen by overload
 * on an EnumTag of the enumeration, which lets the generic lookup find them in this namespace
 * through the tag's type argument.
 */
#pragma once
// The unit enumerations of the newer platform's measurement models, with the
// texts the front end shows for them.
#include <array>
#include <cstdint>

#include "core/EnumAttributes.hpp"

namespace Varnok::Pelagon::Model {

// clang-format off
VARNOK_DESCRIBED_ENUM(VolumeUnit, std::uint16_t,
    (Liters, 0, "Liters"),
    (HectoLeters, 1, "Hecto Liters"),
    (CubicMeters, 2, "Cubic Meters"),
    (CubicFeet, 3, "Cubic Feet"),
    (USGallons, 4, "Gallons"),
    (MegaUSGallons, 5, "Mega Gallons"),
    (ImperialGallons, 6, "Imperial Gallons"),
    (AcreFeet, 9, "Acre Feet"),
    (OilBarrel, 10, "Oil Barrel"),
    (MegaImperialGallons, 11, "Mega Imperial Gallons"),
    (FluidBarrel, 12, "Fluid Barrel"),
    (Unknown, 65535, "Unknown"));

// The numbers don't follow the length of the unit: Years is 4 and milliseconds is 5. Comparing two
// values with < therefore says nothing about which unit is longer.
VARNOK_DESCRIBED_ENUM(TimeUnit, std::uint16_t,
    (Seconds, 0, "Seconds"),
    (Minutes, 1, "Minutes"),
    (Hours, 2, "Hours"),
    (Days, 3, "Days"),
    (Years, 4, "Years"),
    (milliseconds, 5, "milliseconds"),
    (microseconds, 6, "microseconds"),
    (nanoseconds, 7, "nanoseconds"));

// Descriptions padded to 27 characters, the last one not.
VARNOK_DESCRIBED_ENUM(FlowRateUnits, std::uint16_t,
    (LitersPerSecond, 0, "Liters per Second          "),
    (LitersPerMinute, 1, "Liters per Minute          "),
    (LitersPerHour, 2, "Liters per Hour            "),
    (CubicMetersPerSecond, 3, "Cubic Meters per Second    "),
    (CubicMetersPerMinute, 4, "Cubic Meters per Minute    "),
    (CubicMetersPerHour, 5, "Cubic Meters per Hour      "),
    (CubicFeetPerSecond, 6, "Cubic Feet per Second      "),
    (CubicFeetPerMinute, 7, "Cubic Feet per Minute      "),
    (CubicFeetPerHour, 8, "Cubic Feet per Hour        "),
    (GallonsPerSecond, 9, "Gallons per Second         "),
    (GallonsPerMinute, 10, "Gallons per Minute         "),
    (GallonsPerHour, 11, "Gallons per Hour           "),
    (MegagallonsPerDay, 12, "Megagallons per Day        "),
    (ImperialGallonsPerSecond, 13, "Imperial Gallons per Second"),
    (ImperialGallonsPerMinute, 14, "Imperial Gallons per Minute"),
    (ImperialGallonsPerHour, 15, "Imperial Gallons per Hour  "),
    (AcreFeetPerDay, 21, "Acre Feet per Day"));

// From 1 to 17 the value rises with the nominal size, but Custom (0) and Unknown (255) lie outside
// that order and must be handled before values are compared. Unknown here is 255, not the 65535
// that VolumeUnit uses.
VARNOK_DESCRIBED_ENUM(MeterSize, std::uint16_t,
    (sCustom, 0, "Custom"),
    (s1_8_or_6mm, 1, "1/8\" or 6mm"),
    (s1_4_or_8mm, 2, "1/4\" or 8mm"),
    (s3_8_or_10mm, 3, "3/8\" or 10mm"),
    (s5_8_or_5_8x3_4_or_15mm, 4, "5/8\" or 5/8\"x3/4\" or 15mm"),
    (s3_4_or_20mm, 5, "3/4\" or 20mm"),
    (s1_or_25mm, 6, "1\" or 25mm"),
    (s1_1_4_or_32mm, 7, "1-1/4\" or 32mm"),
    (s1_1_2_or_40mm, 8, "1-1/2\" or 40mm"),
    (s2_or_50mm, 9, "2\" or 50mm"),
    (s2_1_2_or_65mm, 10, "2-1/2\" or 65mm"),
    (s3_or_75mm, 11, "3\" or 75mm"),
    (s4_or_100mm, 12, "4\" or 100mm"),
    (s5_or_125mm, 13, "5\" or 125mm"),
    (s6_or_150mm, 14, "6\" or 150mm"),
    (s8_or_200mm, 15, "8\" or 200mm"),
    (s10_or_250mm, 16, "10\" or 250mm"),
    (s12_or_300mm, 17, "12\" or 300mm"),
    (Unknown, 255, "Unknown"));

// Declared as name and number only, with no text per member, unlike the enumerations above.
VARNOK_ENUM(DisplayDecimalCharacter, std::int32_t,
    DecimalPoint = 0,
    Comma = 1);
// clang-format on

constexpr auto VarnokEnumDisplayValues(::Varnok::EnumTag<VolumeUnit>) {
    using Ostrel::Domain::Attributes::DisplayValuesAttribute;
    using Entry = Ostrel::Domain::Attributes::DisplayValuesEntry<VolumeUnit>;
    // The size must be kept in step with the rows, one per VolumeUnit member. Each row gives
    // plural, singular and abbreviation, as "Cubic Feet", "Cubic Foot", "Ft3", and its plural
    // repeats the member's description above, so change both together.
    return std::array<Entry, 12>{{
        {VolumeUnit::Liters, DisplayValuesAttribute("Liters", "Liter", "L")},
        {VolumeUnit::HectoLeters, DisplayValuesAttribute("Hecto Liters", "Hecto Liter", "hL")},
        {VolumeUnit::CubicMeters, DisplayValuesAttribute("Cubic Meters", "Cubic Meter", "M3")},
        {VolumeUnit::CubicFeet, DisplayValuesAttribute("Cubic Feet", "Cubic Foot", "Ft3")},
        {VolumeUnit::USGallons, DisplayValuesAttribute("Gallons", "Gallon", "Gal")},
        {VolumeUnit::MegaUSGallons, DisplayValuesAttribute("Mega Gallons", "Mega Gallon", "MGal")},
        {VolumeUnit::ImperialGallons, DisplayValuesAttribute("Imperial Gallons", "Imperial Gallon", "IGal")},
        {VolumeUnit::AcreFeet, DisplayValuesAttribute("Acre Feet", "Acre Foot", "Ac-Ft")},
        {VolumeUnit::OilBarrel, DisplayValuesAttribute("Oil Barrel", "Oil Barrel", "BBL")},
        {VolumeUnit::MegaImperialGallons,
         DisplayValuesAttribute("Mega Imperial Gallons", "Mega Imperial Gallon", "MIGal")},
        {VolumeUnit::FluidBarrel, DisplayValuesAttribute("Fluid Barrel", "Fluid Barrel", "FBBL")},
        {VolumeUnit::Unknown, DisplayValuesAttribute("Unknown", "Unknown", "Unknown")},
    }};
}

// The description of a declared member; none for any other value.
template <class E>
const char* Description(E value) {
    // A number cast to the enumeration need not be a member: VolumeUnit has no 7 or 8, and both
    // end with null.
    if (!::Varnok::EnumName(value)) return nullptr;
    // Static storage keeps the returned text valid after the call, so the caller neither copies
    // nor frees it.
    static constexpr auto table = VarnokEnumDescriptions(::Varnok::EnumTag<E>{});
    for (const auto& entry : table)
        if (entry.Value == value) return entry.Text;
    // Callers must test for null before building a string from the result.
    return nullptr;
}

}  // namespace Varnok::Pelagon::Model
