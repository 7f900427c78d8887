/*
 * Holds the parameter keys as compile-time views. Many are plain literals; ten alarm keys are
 * assembled during compilation by AlarmParameterKey, which takes a name from the shared alarm
 * table by index, puts the prefix before it and exposes the finished buffer as a view. Parameters
 * publishes those views beside the literals, so a user handles both alike. The one part built at
 * run time is the sensor table, whose values are two of these constants. Keys are matched by their
 * exact text, so changing a string here also means changing the translations that use it.
 */
#pragma once
// The names of displayed parameters: translation keys the front end turns
// into its own texts, built as family "." "Parameter" "." words joined by hyphens.
#include <cstdint>
#include <map>
#include <string_view>

#include "domain/vocabulary/AlarmNames.hpp"
#include "domain/vocabulary/FixedText.hpp"

namespace Varnok::Ostrel {

namespace Detail {
// Ends in the dot, so an alarm name can follow directly. MeterAlarms below is the same text
// without that dot.
inline constexpr std::string_view AlarmKeyPrefix = "Meter.Parameter.Alarms.";
// Key is a position in the alarm name table, not a code from the device. Each index used makes its
// own type with its own buffer.
template <std::size_t Key>
struct AlarmParameterKey {
    // Evaluated while compiling, so an index past the end of the table is a compile error, not a
    // bad read at run time.
    static constexpr std::string_view Name = Programming::AlarmNames::Names[Key];
    // The buffer size is the sum of both lengths because one hyphen replaces one blank and nothing
    // is added. The prefix has 23 characters, so a name of 10 characters gives a key of 33.
    static constexpr auto Text = Vocabulary::Hyphenated<AlarmKeyPrefix.size() + Name.size()>(AlarmKeyPrefix, Name);
    // Views the characters held in Text. Text has to be a static member: a constexpr view may
    // point only at static storage, and the view stays valid for the whole run for the same
    // reason.
    static constexpr std::string_view Value = Text.View();
};
}  // namespace Detail

// Used as a named group of constants; the deleted constructor keeps anyone from making an object
// of it. The static constexpr members are implicitly inline, so several source files can include
// this header without clashing definitions.
struct Parameters {
    Parameters() = delete;

    static constexpr std::string_view DeviceHardwareVersion = "Device.Parameter.Hardware-Version";
    static constexpr std::string_view DeviceFirmwareVersion = "Device.Parameter.Firmware-Version";

    static constexpr std::string_view EndpointNumberOfDials = "Endpoint.Parameter.Number-of-Dials";
    static constexpr std::string_view EndpointSerialNumber = "Endpoint.Parameter.Serial-Number";
    static constexpr std::string_view EndpointOperatingMode = "Endpoint.Parameter.Operating-Mode";
    static constexpr std::string_view EndpointMeterReadInternal = "Endpoint.Parameter.Meter-Read-Interval";
    // The key text contains "Raw", which sets it apart from EndpointCurrentReading below. They are
    // two separate keys.
    static constexpr std::string_view EndpointCurrentMeterReading = "Endpoint.Parameter.Current-Raw-Meter-Reading";
    static constexpr std::string_view EndpointCurrentDeviceTime = "Endpoint.Parameter.Current-Device-Time";
    static constexpr std::string_view EndpointLatitude = "Endpoint.Parameter.Latitude";
    static constexpr std::string_view EndpointLongitude = "Endpoint.Parameter.Longitude";
    static constexpr std::string_view EndpointBatteryLife = "Endpoint.Parameter.Battery-Life";
    static constexpr std::string_view EndpointDailyReading = "Endpoint.Parameter.Daily-Reading";
    static constexpr std::string_view EndpointCurrentReading = "Endpoint.Parameter.Current-Reading";
    // Separate from EndpointNumberOfDials: the texts differ, so a translation of one does not
    // serve the other.
    static constexpr std::string_view EndpointDialCount = "Endpoint.Parameter.Dial-Count";

    // The middle word of the next four keys is the plural "Parameters". Code that builds or splits
    // keys by a fixed "Parameter" part will not match them.
    static constexpr std::string_view EndpointStatus = "Endpoint.Parameters.Status-Indicators";
    static constexpr std::string_view EndpointInterface = "Endpoint.Parameters.Endpoint-Interface";
    static constexpr std::string_view EndpointCarrier = "Endpoint.Parameters.Carrier";
    static constexpr std::string_view EndpointNetworkCarrierTechnology =
        "Endpoint.Parameters.Network-Carrier-Technology";

    static constexpr std::string_view EndpointName = "Endpoint.Parameter.Endpoint-Name";
    static constexpr std::string_view EndpointModemManufacturer = "Endpoint.Parameter.Modem-Manufacturer";
    static constexpr std::string_view EndpointModemModel = "Endpoint.Parameter.Modem-Model";
    static constexpr std::string_view EndpointModemSimIccid = "Endpoint.Parameter.Modem-SIM-ICCID";
    // Second spelling of the same key. Both names give equal text, so entering both in one map
    // yields a single entry.
    static constexpr std::string_view EndpointModemSimICCID = EndpointModemSimIccid;
    static constexpr std::string_view EndpointUpTime = "Endpoint.Parameter.Uptime";
    static constexpr std::string_view EndpointModem = "Endpoint.Parameter.Modem";
    static constexpr std::string_view EndpointSignalStrength = "Endpoint.Parameter.Signal-Strength";
    static constexpr std::string_view EndpointApn = "Endpoint.Parameter.Access-Point-Name";
    static constexpr std::string_view EndpointApnRegion = "Endpoint.Parameter.Access-Point-Region";
    static constexpr std::string_view EndpointTemperature = "Endpoint.Parameter.Endpoint-Temperature";
    static constexpr std::string_view EndpointMeterMode = "Endpoint.Parameter.Meter-Mode";
    static constexpr std::string_view EndpointModemImei = "Endpoint.Parameter.Modem-IMEI";

    static constexpr std::string_view ValvePosition = "Valve.Parameter.Position";
    static constexpr std::string_view ValveBatteryLife = "Valve.Parameter.Battery-Life";
    static constexpr std::string_view ValveStatus = "Valve.Parameter.Status-Indicators";
    // Operating-Mode and Serial-Number also occur under Endpoint and Kavlo. Only the family word
    // tells them apart, so compare the whole key, not its last part.
    static constexpr std::string_view ValveOperatingMode = "Valve.Parameter.Operating-Mode";
    static constexpr std::string_view ValveSerialNumber = "Valve.Parameter.Serial-Number";
    static constexpr std::string_view ValveLastMovementTime = "Valve.Parameter.Last-Movement-Time";
    static constexpr std::string_view ValveDeviceId = "Valve.Parameter.Device-ID";

    static constexpr std::string_view KavloSerialNumber = "Kavlo.Parameter.Serial-Number";
    static constexpr std::string_view KavloSize = "Kavlo.Parameter.Meter-Size";
    static constexpr std::string_view KavloPressure = "Kavlo.Parameter.Pressure";
    static constexpr std::string_view KavloOperatingMode = "Kavlo.Parameter.Operating-Mode";
    static constexpr std::string_view KavloVisualReading = "Kavlo.Parameter.Visual-Reading";
    // This key and the next are the values in TemperatureSensorNames, so editing either also
    // changes what that table returns.
    static constexpr std::string_view KavloTemperatureAir = "Kavlo.Parameter.Ambient-Temperature";
    static constexpr std::string_view KavloTemperatureFluid = "Kavlo.Parameter.Fluid-Temperature";
    static constexpr std::string_view KavloScreens = "Kavlo.Parameter.Screens";
    static constexpr std::string_view KavloStatus = "Kavlo.Parameter.Status-Indicators";
    static constexpr std::string_view KavloEndpointType = "Kavlo.Parameter.Endpoint-Type";
    static constexpr std::string_view KavloCurrentDeviceTime = "Kavlo.Parameter.Current-Device-Time";
    // These two constants start with Pelagon, but their keys belong to the Kavlo family.
    static constexpr std::string_view PelagonRateOfFlowUnit = "Kavlo.Parameter.Rate-of-Flow-Unit";
    static constexpr std::string_view PelagonRateOfFlowTime = "Kavlo.Parameter.Rate-of-Flow-Time";

    // The two "Dual" keys hold an en dash between two hyphens.
    static constexpr std::string_view EncoderDigitsFromEncoder = "Encoder.Parameter.Digits-from-Encoder";
    // The escape keeps the source in ASCII. Encoded as UTF-8, the dash takes three bytes, so
    // size() is two more than the number of characters seen.
    static constexpr std::string_view EncoderDigitsFromEncoderDual =
        "Encoder.Parameter.Digits-from-Encoder-\u2013-Dual";
    static constexpr std::string_view EncoderOutput = "Encoder.Parameter.Encoder-Output";
    static constexpr std::string_view EncoderOutputDual = "Encoder.Parameter.Encoder-Output-\u2013-Dual";
    // This key and the next are in the Kavlo family, unlike the other Encoder constants. Selecting
    // encoder keys by the prefix "Encoder." misses both.
    static constexpr std::string_view EncoderUnitOfMeasure = "Kavlo.Parameter.Unit-of-Measure";
    static constexpr std::string_view EncoderBillingUnit = "Kavlo.Parameter.Billing-Unit";
    static constexpr std::string_view EncoderCurrentMeterReading = "Encoder.Parameter.Current-Meter-Readings";
    static constexpr std::string_view EncoderDials = "Encoder.Parameter.Dials";
    static constexpr std::string_view EncoderMeterSizeAndType = "Encoder.Parameter.Meter-Size-And-Type";
    static constexpr std::string_view EncoderProtocal = "Encoder.Parameter.Protocol";
    static constexpr std::string_view EncoderReverseFlowTotal = "Encoder.Parameter.Reverse-Flow-Total";
    static constexpr std::string_view EncoderStatus = "Encoder.Parameter.Status";
    static constexpr std::string_view EncoderType = "Encoder.Parameter.Encoder-Type";
    static constexpr std::string_view EncoderMedium = "Encoder.Parameter.Medium";

    // The alarm keys are "Meter.Parameter.Alarms." and the alarm's name with hyphens for blanks.
    static constexpr std::string_view MeterAlarms = "Meter.Parameter.Alarms";
    // Indexes 0 to 9 follow the order of AlarmNames::Names. Inserting or moving a name there
    // shifts the texts behind these constants and still compiles, so check the two lists against
    // each other after any change.
    static constexpr std::string_view MeterAlarmsEmptyPipe = Detail::AlarmParameterKey<0>::Value;
    static constexpr std::string_view MeterAlarmsTemperature = Detail::AlarmParameterKey<1>::Value;
    static constexpr std::string_view MeterAlarmsEndOfLife = Detail::AlarmParameterKey<2>::Value;
    static constexpr std::string_view MeterAlarmsNoUsage = Detail::AlarmParameterKey<3>::Value;
    static constexpr std::string_view MeterAlarmsReverseFlow = Detail::AlarmParameterKey<4>::Value;
    static constexpr std::string_view MeterAlarmsSuspectedLeak = Detail::AlarmParameterKey<5>::Value;
    static constexpr std::string_view MeterAlarmsProgramAlert = Detail::AlarmParameterKey<6>::Value;
    static constexpr std::string_view MeterAlarmsMeasurementError = Detail::AlarmParameterKey<7>::Value;
    static constexpr std::string_view MeterAlarmsPressure = Detail::AlarmParameterKey<8>::Value;
    static constexpr std::string_view MeterAlarmsExceedingMaxFlow = Detail::AlarmParameterKey<9>::Value;
    // High-Flow and Low-Flow are written out in full and do not use the name table. A change to
    // AlarmKeyPrefix or to the names does not reach them.
    static constexpr std::string_view MeterAlarmsHighFlow = "Meter.Parameter.Alarms.High-Flow";
    static constexpr std::string_view MeterAlarmsLowFlow = "Meter.Parameter.Alarms.Low-Flow";

    // Plain display texts, not translation keys.
    static constexpr std::string_view Meter420MaxMeasurement = "Maximum Measurement";
    static constexpr std::string_view MeterScaledUnscaledPulses = "Number of Pulses";
    static constexpr std::string_view MeterScaledPulseWidth = "Pulse Width";
    static constexpr std::string_view MeterUnscaledNumberOfPulses = "Unscaled Number of Pulses";

    // Temperature sensor channel to parameter name: 0 the air, 1 the fluid.
    static const std::map<std::uint8_t, std::string_view>& TemperatureSensorNames();
};

}  // namespace Varnok::Ostrel
