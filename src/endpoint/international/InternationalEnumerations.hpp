/*
 * Names the numeric codes for unit, encoder and medium. The units have no written values: each
 * takes its code from its place, from 0 for Energy1h to 122 for BusAddress, so inserting, removing
 * or moving a name shifts all those after it. A raw byte must lose its top bit before it is
 * matched: 0x93 & 0x7F is 19, Volume1l. Within a decimal group each step is a factor of ten, so
 * code 21 is 100 litres. Where a name ends in two binary digits, these are the low two bits of its
 * code: FlowTemperature10 is 90.
 */
#pragma once
// The codes of the international edition's extended status.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// The M-Bus (EN 13757-3) primary value information code without its
// extension bit: 3 is 1 Wh, 19 is 1 litre. Names as the edition spells them.
VARNOK_ENUM(InternationalUnitOfMeasure, std::int32_t,
    Energy1h, Energy10h, Energy100h, Energy1Wh, Energy10Wh, Energy100Wh, Energy1000Wh, Energy10000Wh,
    Energy1j, Energy10j, Energy100j, Energy1kj, Energy10kj, Energy100kj, Energy1000kj, Energy10000kj,
    Volume1ml, Volume10ml, Volume100ml, Volume1l, Volume10l, Volume100l, Volume1000l, Volume10000l,
    Mass1g, Mass10g, Mass100g, Mass1kg, Mass10kg, Mass100kg, Mass1000kg, Mass10000kg,
    OnTimeSeconds, OnTimeMinutes, OnTImeHours, OnTImeDays,
    OperatingTimeSeconds, OperatingTimeMinutes, OperatingTimeHours, OperatingTimeDays,
    Power1mW, Power10mW, Power100mW, Power1W, Power10W, Power100W, Power1kW, Power10kW,
    Power1JperHour, Power10JperHour, Power100JperHour, Power1kJperHour, Power10kJperHour, Power100kJperHour,
    Power1000kJperHour, Power10000kJperHour,
    VolumeFlow1mlPerHour, VolumeFlow10mlPerHour, VolumeFlow100mlPerHour, VolumeFlow1lPerHour,
    VolumeFlow10lPerHour, VolumeFlow100lPerHour, VolumeFlow1000lPerHour, VolumeFlow10000lPerHour,
    VolumeFlowMinutes1mlPerMin, VolumeFlowMinutes10mlPerMin, VolumeFlowMinutes100mlPerMin,
    VolumeFlowMinutes1lPerMin, VolumeFlowMinutes10lPerMin, VolumeFlowMinutes100lPerMin,
    VolumeFlowMinutes1000lPerMin, VolumeFlowMinutes10000lPerMin,
    VolumeFlowSeconds1mlPerSecond, VolumeFlowSeconds10mlPerSecond, VolumeFlowSeconds100mlPerSecond,
    VolumeFlowSeconds1lPerSecond, VolumeFlowSeconds10lPerSecond, VolumeFlowSeconds100lPerSecond,
    VolumeFlowSeconds1000lPerSecond, VolumeFlowSeconds10000lPerSecond,
    MassFlow1gPerHour, MassFlow10gPerHour, MassFlow100gPerHour, MassFlow1kgPerHour, MassFlow10kgPerHour,
    MassFlow100kgPerHour, MassFlow1000kgPerHour, MassFlow10000kgPerHour,
    FlowTemperature00, FlowTemperature01, FlowTemperature10, FlowTemperature11,
    ReturnTemperature00, ReturnTemperature01, ReturnTemperature10, ReturnTemperature11,
    TemperatureDifference00, TemperatureDifference01, TemperatureDifference10, TemperatureDifference11,
    ExternalDifference00, ExternalDifference01, ExternalDifference10, ExternalDifference11,
    Pressure00, Pressure01, Pressure10, Pressure11,
    TimePoint0, TimePoint1, UnitsForHCA, Reserved,
    AveragingDurationSeconds, AveragingDurationMinutes, AveragingDurationHours, AveragingDurationDays,
    ActualityDurationSeconds, ActualityDurationMinutes, ActualityDurationHours, ActualityDurationDays,
    FabricationNo, EnhancedIdentification, BusAddress);

// Numbering starts at 1, so a zeroed field matches no member and needs handling of its own.
VARNOK_ENUM(InternationalEncoderType, std::int32_t,
    QRV = 1,
    DrisselCH = 2,
    QRVPlus = 3);

// Zero is no member here either; code that switches on a received value should expect numbers
// outside 1 to 3.
VARNOK_ENUM(InternationalEncoderProtocol, std::int32_t,
    OMS = 1,
    OBIS = 2,
    EDIS = 3);

// Here zero is a real member, so a field left at zero reads as Water. These numbers are not the
// M-Bus medium codes, where water is 7 and gas is 3, so the two must not be mixed without a
// conversion.
VARNOK_ENUM(InternationalMedium, std::int32_t,
    Water = 0,
    HotWater = 1,
    Gas = 2);

}  // namespace Varnok::Communication::Teskar
