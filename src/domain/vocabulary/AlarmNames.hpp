#pragma once
// The electronic meter's alarm and display-screen identifiers, with the alarm
// names the programming screens and the alarm parameter keys are built from.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/EnumNames.hpp"

namespace Varnok::Ostrel::Programming {

// clang-format off
VARNOK_ENUM(AlarmKey, std::uint8_t,
    EmptyPipe = 0,
    Temperature = 1,
    EndOfLife = 2,
    NoUsage = 3,
    ReverseFlow = 4,
    SuspectedLeak = 5,
    ProgramAlert = 6,
    MeasurementError = 7,
    Pressure = 8,
    MaxFlow = 9);

// Declared in catalogue order; 255 marks an empty row of the meter's screen table.
VARNOK_ENUM(ScreenKeys, std::uint8_t,
    TotalConsumption = 5,
    ForwardFlowTotal = 25,
    SixDigitDisplay = 7,
    TestMode = 6,
    ReverseFlowTotal = 19,
    RateOfFlow = 8,
    Pressure = 9,
    Temperature = 10,
    AlarmAndOperatingMode = 11,
    FirmwareVersion = 14,
    Checksum = 12,
    ProgrammedDate = 17,
    EventCounter = 27,
    AllSegmentsOn = 1,
    SetPoint420ma = 21,
    ScaledPulseSetPoint = 20,
    UnscaledPulseSetPoint = 26,
    CommunicationStatus = 24,
    AllSegmentsOff = 0,
    Unused = 255);
// clang-format on

struct AlarmNames {
    AlarmNames() = delete;

    // Indexed by alarm key.
    static constexpr std::array<std::string_view, 10> Names{
        "Empty Pipe",     "Temperature",   "End Of Life",       "No Usage", "Reverse Flow",
        "Suspected Leak", "Program Alert", "Measurement Error", "Pressure", "Exceeding Max Flow"};

    // Alarm key to name, and name to alarm key.
    static const std::map<std::uint8_t, std::string>& AlarmValueNames();
    static const std::map<std::string, std::uint8_t>& AlarmNamesValue();

    // The alarms that have a clear duration, in this order.
    static constexpr std::array<std::uint8_t, 6> AlarmsWithDuration{1, 4, 6, 7, 8, 9};

    // The device table that holds the meter's display screens.
    static constexpr std::uint8_t ScreenTableKey = 5;
};

}  // namespace Varnok::Ostrel::Programming
