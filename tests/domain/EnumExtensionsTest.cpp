/*
 * Declares small enums that carry different kinds of text and checks the lookups from a value to
 * its texts and from a description back to the value. The extra texts come from functions that
 * take an EnumTag and stand in the enum's own namespace, where argument-dependent lookup can find
 * them; an enum without such a function has no text of that kind. The last test covers a map
 * lookup that must not change the map.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "domain/extensions/DictionaryExtensions.hpp"
#include "domain/extensions/EnumExtensions.hpp"

namespace Units {

// A unit enumeration with all three kinds of text, as the unit tables carry them.
// clang-format off
VARNOK_DESCRIBED_ENUM(VolumeUnit, std::uint16_t,
    (Liters, 0, "Liters"),
    (USGallons, 4, "Gallons"),
    (Unknown, 65535, "Unknown"));
// clang-format on

constexpr std::array<Varnok::Ostrel::Domain::Attributes::DisplayValuesEntry<VolumeUnit>, 3> VarnokEnumDisplayValues(
    Varnok::EnumTag<VolumeUnit>) {
    // The texts of an entry are in the order description, singular, abbreviation. The array size
    // in the return type has to grow with the enum, since an entry too many doesn't compile.
    return {{{VolumeUnit::Liters, {"Liters", "Liter", "L"}},
             {VolumeUnit::USGallons, {"Gallons", "Gallon", "Gal"}},
             {VolumeUnit::Unknown, {"Unknown", "Unknown", "Unknown"}}}};
}

// clang-format off
VARNOK_DESCRIBED_ENUM(TemperatureUnits, std::uint16_t,
    (Celsius, 0, "Celsius"),
    (Fahrenheit, 1, "Fahrenheit"),
    (Kelvin, 2, "Kelvin"),
    (Unknown, 255, "Unknown"));
// clang-format on

constexpr std::array<Varnok::Ostrel::Domain::Attributes::TextEntry<TemperatureUnits>, 4> VarnokEnumAbbreviations(
    Varnok::EnumTag<TemperatureUnits>) {
    // This enum has abbreviations but no display values, the opposite of VolumeUnit, so the tests
    // can show that neither kind stands in for the other.
    return {{{TemperatureUnits::Celsius, "\u00B0C"},
             {TemperatureUnits::Fahrenheit, "\u00B0F"},
             {TemperatureUnits::Kelvin, "\u00B0K"},
             {TemperatureUnits::Unknown, "?"}}};
}

// Members without a description, and two members sharing one.
// clang-format off
VARNOK_DESCRIBED_ENUM(Mixed, std::int32_t,
    (Zero, 0, "Nothing"),
    (Plain, 3),
    (First, 5, "Same"),
    (Second, 6, "Same"));
// clang-format on

}  // namespace Units

namespace {

using namespace Varnok::Ostrel::Domain::Extensions;
using Units::Mixed;
using Units::TemperatureUnits;
using Units::VolumeUnit;

TEST(EnumExtensionsTest, DescriptionsOfMembersOnly) {
    EXPECT_EQ(GetDescription(VolumeUnit::Unknown), "Unknown");
    EXPECT_EQ(GetDescription(VolumeUnit::USGallons), "Gallons");
    // 7 fits the underlying type but is no member, so there is no description to give.
    EXPECT_EQ(GetDescription(static_cast<VolumeUnit>(7)), std::nullopt);
    // A missing description is not replaced by the member's name, although the reverse lookup does
    // accept that name.
    EXPECT_EQ(GetDescription(Mixed::Plain), std::nullopt);
    // The "L" among the display values of Liters is not used as a fallback.
    EXPECT_EQ(GetAbbreviation(VolumeUnit::Liters), std::nullopt);
    EXPECT_EQ(GetDisplayValue(TemperatureUnits::Celsius), nullptr);
}

TEST(EnumExtensionsTest, DisplayValuesAndAbbreviations) {
    const auto* gallons = GetDisplayValue(VolumeUnit::USGallons);
    ASSERT_NE(gallons, nullptr);
    EXPECT_EQ(gallons->Description(), "Gallons");
    EXPECT_EQ(gallons->Singular(), "Gallon");
    EXPECT_EQ(gallons->Abbreviation(), "Gal");
    EXPECT_EQ(GetDisplayValue(static_cast<VolumeUnit>(7)), nullptr);
    EXPECT_EQ(GetAbbreviation(TemperatureUnits::Fahrenheit), "\u00B0F");
    EXPECT_EQ(GetAbbreviation(TemperatureUnits::Unknown), "?");
    // 3 lies in the gap between Kelvin (2) and Unknown (255). It gives nothing, not the "?" of
    // Unknown.
    EXPECT_EQ(GetAbbreviation(static_cast<TemperatureUnits>(3)), std::nullopt);
}

// A description that isn't found is no error: the result is the enum's zero value, which a caller
// can't tell from a real match on the member with value 0.
TEST(EnumExtensionsTest, ValueFromDescription) {
    EXPECT_EQ(GetValueFromDescription<VolumeUnit>("Gallons"), VolumeUnit::USGallons);
    // A member without a description is found by its name.
    EXPECT_EQ(GetValueFromDescription<Mixed>("Plain"), Mixed::Plain);
    // The member name of a described member does not count.
    EXPECT_EQ(GetValueFromDescription<Mixed>("First"), Mixed{});
    // When members share a description, the one declared first wins: First (5), not Second (6).
    EXPECT_EQ(GetValueFromDescription<Mixed>("Same"), Mixed::First);
    // Case matters: "gallons" doesn't match "Gallons" and falls back to 0, which is Liters.
    EXPECT_EQ(GetValueFromDescription<VolumeUnit>("gallons"), VolumeUnit::Liters);
    EXPECT_EQ(GetValueFromDescription<Mixed>("nothing"), Mixed::Zero);
}

TEST(DictionaryExtensionsTest, MissingKeyGivesTheDefaultWithoutAddingIt) {
    std::map<std::string, int> map{{"a", 4}};
    EXPECT_EQ(DictionaryExtensions::GetValueOrDefault(map, std::string("a")), 4);
    EXPECT_EQ(DictionaryExtensions::GetValueOrDefault(map, std::string("b")), 0);
    // Indexing the map with operator[] would have inserted "b" and made this 2.
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
