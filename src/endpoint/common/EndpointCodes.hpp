#pragma once
// The code enumerations carried by the extended status bytes of an endpoint.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

enum class UnitOfMeasure : std::int32_t {
    CubicMeters = 0,
    CubicFeet = 1,
    Gallon = 2,
    ImperialGallons = 3,
    Liters = 4,
    AcreFeet = 5,
    NotSet = 7,
};

enum class EncoderProtocol : std::int32_t {
    NotSet = 0,
    SensusProtocol = 1,
    NeptuneProRead = 2,
    ElsterAMCO = 3,
    NeptuneARBV = 4,
    KORVALIS = 5,
    OldSensus = 6,
};

// Codes 27..31 are the sizes of the electronic meter line, 5/8 inch to 2 inch;
// the names of the other codes only number them.
enum class MeterSizeAndType : std::uint8_t {
    NotSet = 0,
    Model1 = 1,
    Model2 = 2,
    Model3 = 3,
    Model4 = 4,
    Model5 = 5,
    Model6 = 6,
    Model7 = 7,
    Model8 = 8,
    Model9 = 9,
    Model10 = 10,
    Model11 = 11,
    Model12 = 12,
    Model13 = 13,
    Model14 = 14,
    Model15 = 15,
    Model16 = 16,
    Model17 = 17,
    Model18 = 18,
    Model19 = 19,
    Model20 = 20,
    Model21 = 21,
    Model22 = 22,
    Model23 = 23,
    Model24 = 24,
    Model25 = 25,
    Model26 = 26,
    Kavlo5_8Inch = 27,
    Kavlo3_4Inch = 28,
    Kavlo1Inch = 29,
    Kavlo1_5Inch = 30,
    Kavlo2Inch = 31,
    Model32 = 32,
    Model33 = 33,
    Model34 = 34,
    Model35 = 35,
    Model36 = 36,
    Model37 = 37,
    Model38 = 38,
    Model39 = 39,
    Model40 = 40,
    Model41 = 41,
    Model42 = 42,
    Model43 = 43,
    Model44 = 44,
    Model45 = 45,
    Model46 = 46,
    Model47 = 47,
    Model48 = 48,
};

enum class MeterDirection : std::int32_t {
    CounterClockwise = 0,
    Clockwise = 1,
};

enum class MagMeterMeasuringMode : std::int32_t {
    Unidirectional = 0,
    Bidirectional = 1,
};

enum class MagMeterUnitOfMeasure : std::int32_t {
    L = 0,
    HL = 1,
    M3 = 2,
    FT3 = 3,
    USG = 4,
    MG = 5,
    UKG = 6,
    Lbs = 7,
    Oz = 8,
    AFT = 9,
    BBL = 10,
};

// Nominal diameters; the names keep their established spellings.
enum class MagMeterSize : std::int32_t {
    Other = 0,
    SixMillimeters = 1,
    EightMillimeters = 2,
    TenMillimeters = 3,
    FifteenMillimeters = 4,
    TwentyMillimeters = 5,
    TwentyFiveMillimeters = 6,
    ThrityTwoMillimeters = 7,
    ForityMillimeters = 8,
    FiftyMillimeters = 9,
    SixityFiveMillimeters = 10,
    EightyMillimeters = 11,
    OneHundredMillimeters = 12,
    OneHundredTwentyFiveMillimeters = 13,
    OneHundredFiftyMillimeters = 14,
    TwoHundredMillimeters = 15,
    TwoHundredFiftyMillimeters = 16,
    ThreeHundredMillimeters = 17,
    ThreeHundredFiftyMillimeters = 18,
    FourHundredMillimeters = 19,
    FourHundredFiftyMillimeters = 20,
    FiveHundredMillimeters = 21,
    FiveHundredFiftyMillimeters = 22,
    SixHundredMillimeters = 23,
    SevenHundredMillimeters = 24,
    SevenHundredFiftyMillimeters = 25,
    EightHundredMillimeters = 26,
    NineHundredMillimeters = 27,
    OneThousandMillimeters = 28,
    OneThousandFiftyMillimeters = 29,
    OneThousandTwoHundredMillimeters = 30,
    OneThousandFourHundredMillimeters = 31,
    OneThousandSixHundredMillimeters = 32,
    OneThousandEightHundredMillimeters = 33,
    TwoThousandMillimeters = 34,
};

// One code per magnetic flow meter model of the maker's line.
enum class MagMeterProductCode : std::int32_t {
    Product1 = 1,
    Product2 = 2,
    Product3 = 3,
    Product4 = 4,
    Product5 = 5,
};

}  // namespace Varnok::Communication::Teskar

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::UnitOfMeasure> {
    using E = Varnok::Communication::Teskar::UnitOfMeasure;
    static constexpr std::array<EnumEntry<E>, 7> Entries{{
        {E::CubicMeters, "CubicMeters"},
        {E::CubicFeet, "CubicFeet"},
        {E::Gallon, "Gallon"},
        {E::ImperialGallons, "ImperialGallons"},
        {E::Liters, "Liters"},
        {E::AcreFeet, "AcreFeet"},
        {E::NotSet, "NotSet"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::EncoderProtocol> {
    using E = Varnok::Communication::Teskar::EncoderProtocol;
    static constexpr std::array<EnumEntry<E>, 7> Entries{{
        {E::NotSet, "NotSet"},
        {E::SensusProtocol, "SensusProtocol"},
        {E::NeptuneProRead, "NeptuneProRead"},
        {E::ElsterAMCO, "ElsterAMCO"},
        {E::NeptuneARBV, "NeptuneARBV"},
        {E::KORVALIS, "KORVALIS"},
        {E::OldSensus, "OldSensus"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::MeterSizeAndType> {
    using E = Varnok::Communication::Teskar::MeterSizeAndType;
    static constexpr std::array<EnumEntry<E>, 49> Entries{{
        {E::NotSet, "NotSet"},
        {E::Model1, "Model1"},
        {E::Model2, "Model2"},
        {E::Model3, "Model3"},
        {E::Model4, "Model4"},
        {E::Model5, "Model5"},
        {E::Model6, "Model6"},
        {E::Model7, "Model7"},
        {E::Model8, "Model8"},
        {E::Model9, "Model9"},
        {E::Model10, "Model10"},
        {E::Model11, "Model11"},
        {E::Model12, "Model12"},
        {E::Model13, "Model13"},
        {E::Model14, "Model14"},
        {E::Model15, "Model15"},
        {E::Model16, "Model16"},
        {E::Model17, "Model17"},
        {E::Model18, "Model18"},
        {E::Model19, "Model19"},
        {E::Model20, "Model20"},
        {E::Model21, "Model21"},
        {E::Model22, "Model22"},
        {E::Model23, "Model23"},
        {E::Model24, "Model24"},
        {E::Model25, "Model25"},
        {E::Model26, "Model26"},
        {E::Kavlo5_8Inch, "Kavlo5_8Inch"},
        {E::Kavlo3_4Inch, "Kavlo3_4Inch"},
        {E::Kavlo1Inch, "Kavlo1Inch"},
        {E::Kavlo1_5Inch, "Kavlo1_5Inch"},
        {E::Kavlo2Inch, "Kavlo2Inch"},
        {E::Model32, "Model32"},
        {E::Model33, "Model33"},
        {E::Model34, "Model34"},
        {E::Model35, "Model35"},
        {E::Model36, "Model36"},
        {E::Model37, "Model37"},
        {E::Model38, "Model38"},
        {E::Model39, "Model39"},
        {E::Model40, "Model40"},
        {E::Model41, "Model41"},
        {E::Model42, "Model42"},
        {E::Model43, "Model43"},
        {E::Model44, "Model44"},
        {E::Model45, "Model45"},
        {E::Model46, "Model46"},
        {E::Model47, "Model47"},
        {E::Model48, "Model48"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::MeterDirection> {
    using E = Varnok::Communication::Teskar::MeterDirection;
    static constexpr std::array<EnumEntry<E>, 2> Entries{{
        {E::CounterClockwise, "CounterClockwise"},
        {E::Clockwise, "Clockwise"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::MagMeterMeasuringMode> {
    using E = Varnok::Communication::Teskar::MagMeterMeasuringMode;
    static constexpr std::array<EnumEntry<E>, 2> Entries{{
        {E::Unidirectional, "Unidirectional"},
        {E::Bidirectional, "Bidirectional"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::MagMeterUnitOfMeasure> {
    using E = Varnok::Communication::Teskar::MagMeterUnitOfMeasure;
    static constexpr std::array<EnumEntry<E>, 11> Entries{{
        {E::L, "L"},
        {E::HL, "HL"},
        {E::M3, "M3"},
        {E::FT3, "FT3"},
        {E::USG, "USG"},
        {E::MG, "MG"},
        {E::UKG, "UKG"},
        {E::Lbs, "Lbs"},
        {E::Oz, "Oz"},
        {E::AFT, "AFT"},
        {E::BBL, "BBL"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::MagMeterSize> {
    using E = Varnok::Communication::Teskar::MagMeterSize;
    static constexpr std::array<EnumEntry<E>, 35> Entries{{
        {E::Other, "Other"},
        {E::SixMillimeters, "SixMillimeters"},
        {E::EightMillimeters, "EightMillimeters"},
        {E::TenMillimeters, "TenMillimeters"},
        {E::FifteenMillimeters, "FifteenMillimeters"},
        {E::TwentyMillimeters, "TwentyMillimeters"},
        {E::TwentyFiveMillimeters, "TwentyFiveMillimeters"},
        {E::ThrityTwoMillimeters, "ThrityTwoMillimeters"},
        {E::ForityMillimeters, "ForityMillimeters"},
        {E::FiftyMillimeters, "FiftyMillimeters"},
        {E::SixityFiveMillimeters, "SixityFiveMillimeters"},
        {E::EightyMillimeters, "EightyMillimeters"},
        {E::OneHundredMillimeters, "OneHundredMillimeters"},
        {E::OneHundredTwentyFiveMillimeters, "OneHundredTwentyFiveMillimeters"},
        {E::OneHundredFiftyMillimeters, "OneHundredFiftyMillimeters"},
        {E::TwoHundredMillimeters, "TwoHundredMillimeters"},
        {E::TwoHundredFiftyMillimeters, "TwoHundredFiftyMillimeters"},
        {E::ThreeHundredMillimeters, "ThreeHundredMillimeters"},
        {E::ThreeHundredFiftyMillimeters, "ThreeHundredFiftyMillimeters"},
        {E::FourHundredMillimeters, "FourHundredMillimeters"},
        {E::FourHundredFiftyMillimeters, "FourHundredFiftyMillimeters"},
        {E::FiveHundredMillimeters, "FiveHundredMillimeters"},
        {E::FiveHundredFiftyMillimeters, "FiveHundredFiftyMillimeters"},
        {E::SixHundredMillimeters, "SixHundredMillimeters"},
        {E::SevenHundredMillimeters, "SevenHundredMillimeters"},
        {E::SevenHundredFiftyMillimeters, "SevenHundredFiftyMillimeters"},
        {E::EightHundredMillimeters, "EightHundredMillimeters"},
        {E::NineHundredMillimeters, "NineHundredMillimeters"},
        {E::OneThousandMillimeters, "OneThousandMillimeters"},
        {E::OneThousandFiftyMillimeters, "OneThousandFiftyMillimeters"},
        {E::OneThousandTwoHundredMillimeters, "OneThousandTwoHundredMillimeters"},
        {E::OneThousandFourHundredMillimeters, "OneThousandFourHundredMillimeters"},
        {E::OneThousandSixHundredMillimeters, "OneThousandSixHundredMillimeters"},
        {E::OneThousandEightHundredMillimeters, "OneThousandEightHundredMillimeters"},
        {E::TwoThousandMillimeters, "TwoThousandMillimeters"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::MagMeterProductCode> {
    using E = Varnok::Communication::Teskar::MagMeterProductCode;
    static constexpr std::array<EnumEntry<E>, 5> Entries{{
        {E::Product1, "Product1"},
        {E::Product2, "Product2"},
        {E::Product3, "Product3"},
        {E::Product4, "Product4"},
        {E::Product5, "Product5"},
    }};
};
