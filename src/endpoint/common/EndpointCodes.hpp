/*
 * Gives names to the numeric codes for units, encoder protocols, meter sizes and magnetic meter
 * settings. The numbers are the codes the device uses, so renumbering a member changes the meaning
 * of data already exchanged. The enumerations do not share one convention for a missing value:
 * some have NotSet, at 0 or at 7, and others have no such member. Check the enumeration concerned
 * before treating zero as empty.
 */
#pragma once
// The code enumerations carried by the extended status bytes of an endpoint.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// Zero is a real unit here: a cleared field reads as CubicMeters, and only 7 means NotSet. Code 6
// has no name, so a switch over the members needs a path for it.
VARNOK_ENUM(UnitOfMeasure, std::int32_t,
    CubicMeters = 0,
    CubicFeet = 1,
    Gallon = 2,
    ImperialGallons = 3,
    Liters = 4,
    AcreFeet = 5,
    NotSet = 7);

// Unlike UnitOfMeasure, a cleared field does read as NotSet here.
VARNOK_ENUM(EncoderProtocol, std::int32_t,
    NotSet = 0,
    SensusProtocol = 1,
    NeptuneProRead = 2,
    ElsterAMCO = 3,
    NeptuneARBV = 4,
    KORVALIS = 5,
    OldSensus = 6);

// Codes 27..31 are the sizes of the electronic meter line, 5/8 inch to 2 inch;
// the names of the other codes only number them.
VARNOK_ENUM(MeterSizeAndType, std::uint8_t,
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
    Model48 = 48);

// There is no NotSet member, so a zero code cannot be told from a real CounterClockwise.
VARNOK_ENUM(MeterDirection, std::int32_t,
    CounterClockwise = 0,
    Clockwise = 1);

// Zero is again a real setting, Unidirectional, and not a sign that the mode is missing.
VARNOK_ENUM(MagMeterMeasuringMode, std::int32_t,
    Unidirectional = 0,
    Bidirectional = 1);

// Numbered independently of UnitOfMeasure, so a code must not be cast from one to the other: 2 is
// M3 here but Gallon there, and 0 is L here but CubicMeters there.
VARNOK_ENUM(MagMeterUnitOfMeasure, std::int32_t,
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
    BBL = 10);

// Nominal diameters; the names keep their established spellings.
VARNOK_ENUM(MagMeterSize, std::int32_t,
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
    TwoThousandMillimeters = 34);

// One code per magnetic flow meter model of the maker's line.
VARNOK_ENUM(MagMeterProductCode, std::int32_t,
    Product1 = 1,
    Product2 = 2,
    Product3 = 3,
    Product4 = 4,
    Product5 = 5);

}  // namespace Varnok::Communication::Teskar
