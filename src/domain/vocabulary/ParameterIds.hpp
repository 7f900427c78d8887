/*
 * Composes the identifiers at compile time with ParameterId, so they need no start-up step.
 * Detail::Keys holds the key and sub-key numbers, and ParameterIds combines them, either directly
 * or through ScreenId and AlarmId. Those two helpers fix the key and sub-key and take the last
 * part from ScreenKeys or AlarmKey, so changing an enum value there changes the identifier here.
 * Sub-keys and enum values are written in decimal in the source but appear in hexadecimal in the
 * text.
 */
#pragma once
// Identifiers of the programmable items of the meter programming screen:
// the newer-platform key in four upper-case hexadecimal digits, then for most
// "-" and the sub-key in two, then for some "-" and a channel, a screen id or
// an alarm key in two.
#include <cstdint>
#include <string_view>

#include "domain/vocabulary/AlarmNames.hpp"
#include "domain/vocabulary/FixedText.hpp"

namespace Varnok::Ostrel {

namespace Detail::Keys {
// Key numbers of the newer platform and the sub-keys the identifiers use.
inline constexpr std::uint16_t FlowTotalizer = 0x0030;
inline constexpr std::uint16_t FlowRate = 0x0031;
inline constexpr std::uint16_t Temperature = 0x0038;
inline constexpr std::uint16_t Pressure = 0x0039;
inline constexpr std::uint16_t ThreeWireConfiguration = 0x0043;
inline constexpr std::uint16_t PulseInputConfiguration = 0x0044;
inline constexpr std::uint16_t PulseOutputConfiguration = 0x0045;
inline constexpr std::uint16_t ModemAccessPointName = 0x0115;
inline constexpr std::uint16_t MeterMode = 0x0200;
inline constexpr std::uint16_t AnalogOutputScalingMaximumMeasurement = 0x0C88;
inline constexpr std::uint16_t TableReadCommand = 0x0E01;
inline constexpr std::uint16_t AlarmDriverConfiguration = 0x1A05;

// Sub-keys are int, not an unsigned type, because ParameterId takes a negative number to mean that
// the part is absent.
inline constexpr int Unit = 7;
// Decimal 12 appears as "0C" in the identifier.
inline constexpr int DisplayBillingBars = 12;
// Shared by two keys: it gives "0043-04-00" for an encoder and "0044-04" for the endpoint.
inline constexpr int DialCount = 4;
inline constexpr int MeterReading = 2;
inline constexpr int PulseWeight = 5;
inline constexpr int PulseWidthOnTime = 3;
// Fills the sub-key place of the alarm identifiers; the alarm key itself goes in the last place.
inline constexpr int AlarmIndex = 1;

// The screen number is turned into hexadecimal: ForwardFlowTotal is 25, so its identifier is
// "0E01-05-19".
template <Programming::ScreenKeys Screen>
inline constexpr std::string_view ScreenId =
    Vocabulary::ParameterId<TableReadCommand, Programming::AlarmNames::ScreenTableKey, static_cast<int>(Screen)>::Value;
// The alarm key is never negative, so the last part is written even for key 0: EmptyPipe gives
// "1A05-01-00".
template <Programming::AlarmKey Alarm>
inline constexpr std::string_view AlarmId =
    Vocabulary::ParameterId<AlarmDriverConfiguration, AlarmIndex, static_cast<int>(Alarm)>::Value;
}  // namespace Detail::Keys

// The views point into static storage, so they stay valid for the whole run and can be used in
// constant expressions.
struct ParameterIds {
    ParameterIds() = delete;

    // Key and sub-key only: "0030-07".
    static constexpr std::string_view UnitOfVolume =
        Vocabulary::ParameterId<Detail::Keys::FlowTotalizer, Detail::Keys::Unit>::Value;
    static constexpr std::string_view BillingUnits =
        Vocabulary::ParameterId<Detail::Keys::FlowTotalizer, Detail::Keys::DisplayBillingBars>::Value;
    // Index 0 is a real index, not a missing one, so the text ends in "-00"; leaving the argument
    // out would give "0043-04".
    static constexpr std::string_view DigitsFromEncoder0 =
        Vocabulary::ParameterId<Detail::Keys::ThreeWireConfiguration, Detail::Keys::DialCount, 0>::Value;
    static constexpr std::string_view DigitsFromEncoder1 =
        Vocabulary::ParameterId<Detail::Keys::ThreeWireConfiguration, Detail::Keys::DialCount, 1>::Value;
    // Shares key and sub-key with the time unit below; only the last part, "-00" against "-01",
    // tells the two apart.
    static constexpr std::string_view RateOfFlowUnit =
        Vocabulary::ParameterId<Detail::Keys::FlowRate, Detail::Keys::Unit, 0>::Value;
    static constexpr std::string_view RateOfFlowTimeUnit =
        Vocabulary::ParameterId<Detail::Keys::FlowRate, Detail::Keys::Unit, 1>::Value;
    static constexpr std::string_view TemperatureUnit =
        Vocabulary::ParameterId<Detail::Keys::Temperature, Detail::Keys::Unit>::Value;
    static constexpr std::string_view PressureUnit =
        Vocabulary::ParameterId<Detail::Keys::Pressure, Detail::Keys::Unit>::Value;

    // From here to Unused the identifiers differ only in the last part, the screen number; this
    // one is "0E01-05-05".
    static constexpr std::string_view TotalConsumption =
        Detail::Keys::ScreenId<Programming::ScreenKeys::TotalConsumption>;
    static constexpr std::string_view ForwardFlowTotal =
        Detail::Keys::ScreenId<Programming::ScreenKeys::ForwardFlowTotal>;
    static constexpr std::string_view SixDigitDisplay =
        Detail::Keys::ScreenId<Programming::ScreenKeys::SixDigitDisplay>;
    static constexpr std::string_view TestMode = Detail::Keys::ScreenId<Programming::ScreenKeys::TestMode>;
    static constexpr std::string_view ReverseFlowTotal =
        Detail::Keys::ScreenId<Programming::ScreenKeys::ReverseFlowTotal>;
    static constexpr std::string_view RateOfFlow = Detail::Keys::ScreenId<Programming::ScreenKeys::RateOfFlow>;
    // The Screen suffix keeps this "0E01-05-09" apart from PressureUnit, "0039-07", and
    // PressureAlarm, "1A05-01-08".
    static constexpr std::string_view PressureScreen = Detail::Keys::ScreenId<Programming::ScreenKeys::Pressure>;
    static constexpr std::string_view TemperatureScreen = Detail::Keys::ScreenId<Programming::ScreenKeys::Temperature>;
    static constexpr std::string_view AlarmAndOperatingMode =
        Detail::Keys::ScreenId<Programming::ScreenKeys::AlarmAndOperatingMode>;
    static constexpr std::string_view FirmwareVersion =
        Detail::Keys::ScreenId<Programming::ScreenKeys::FirmwareVersion>;
    static constexpr std::string_view Checksum = Detail::Keys::ScreenId<Programming::ScreenKeys::Checksum>;
    static constexpr std::string_view ProgrammedDate = Detail::Keys::ScreenId<Programming::ScreenKeys::ProgrammedDate>;
    static constexpr std::string_view EventCounter = Detail::Keys::ScreenId<Programming::ScreenKeys::EventCounter>;
    static constexpr std::string_view AllSegmentsOn = Detail::Keys::ScreenId<Programming::ScreenKeys::AllSegmentsOn>;
    static constexpr std::string_view SetPoint420ma = Detail::Keys::ScreenId<Programming::ScreenKeys::SetPoint420ma>;
    // Screen 20 gives "0E01-05-14"; its unscaled counterpart is 26 and gives "0E01-05-1A".
    static constexpr std::string_view ScaledPulseSetPoint =
        Detail::Keys::ScreenId<Programming::ScreenKeys::ScaledPulseSetPoint>;
    static constexpr std::string_view UnscaledPulseSetPoint =
        Detail::Keys::ScreenId<Programming::ScreenKeys::UnscaledPulseSetPoint>;
    static constexpr std::string_view CommunicationStatus =
        Detail::Keys::ScreenId<Programming::ScreenKeys::CommunicationStatus>;
    static constexpr std::string_view AllSegmentsOff = Detail::Keys::ScreenId<Programming::ScreenKeys::AllSegmentsOff>;
    // The marker 255 still fits two digits and gives "0E01-05-FF", so empty rows share this one
    // identifier.
    static constexpr std::string_view Unused = Detail::Keys::ScreenId<Programming::ScreenKeys::Unused>;

    // Gives "0044-02", with no channel part.
    static constexpr std::string_view EndpointCurrentReading =
        Vocabulary::ParameterId<Detail::Keys::PulseInputConfiguration, Detail::Keys::MeterReading>::Value;
    static constexpr std::string_view EndpointDialCount =
        Vocabulary::ParameterId<Detail::Keys::PulseInputConfiguration, Detail::Keys::DialCount>::Value;
    // With neither sub-key nor index the text is the bare key, "0200".
    static constexpr std::string_view EndpointMeterMode = Vocabulary::ParameterId<Detail::Keys::MeterMode>::Value;

    // Built from the ProgramAlert member, key 6, which gives "1A05-01-06".
    static constexpr std::string_view ProgramAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::ProgramAlert>;
    static constexpr std::string_view EmptyPipeAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::EmptyPipe>;
    static constexpr std::string_view EndOfLifeAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::EndOfLife>;
    static constexpr std::string_view MaxFlowAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::MaxFlow>;
    static constexpr std::string_view MeasurementErrorAlarm =
        Detail::Keys::AlarmId<Programming::AlarmKey::MeasurementError>;
    static constexpr std::string_view NoUsageAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::NoUsage>;
    static constexpr std::string_view PressureAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::Pressure>;
    static constexpr std::string_view ReverseFlowAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::ReverseFlow>;
    static constexpr std::string_view SuspectedLeakAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::SuspectedLeak>;
    static constexpr std::string_view TemperatureAlarm = Detail::Keys::AlarmId<Programming::AlarmKey::Temperature>;

    // Another bare key, "0C88".
    static constexpr std::string_view Meter420MaxMeasurement =
        Vocabulary::ParameterId<Detail::Keys::AnalogOutputScalingMaximumMeasurement>::Value;
    // Gives "0045-05"; the pulse width below has the same key with sub-key 3, "0045-03".
    static constexpr std::string_view MeterScaledUnscaledPulses =
        Vocabulary::ParameterId<Detail::Keys::PulseOutputConfiguration, Detail::Keys::PulseWeight>::Value;
    static constexpr std::string_view MeterScaledPulseWidth =
        Vocabulary::ParameterId<Detail::Keys::PulseOutputConfiguration, Detail::Keys::PulseWidthOnTime>::Value;
    // The key alone, padded to four digits: "0115".
    static constexpr std::string_view EndpointApn = Vocabulary::ParameterId<Detail::Keys::ModemAccessPointName>::Value;
};

}  // namespace Varnok::Ostrel
