/*
 * Pins the fixed texts, identifiers and small lookup tables of the vocabulary classes to literal
 * copies, so that a changed character fails a test. The plain constants go through one route: a
 * macro pairs a constant with its expected text and its own name, and a helper compares the rows
 * and reports the mismatches by name. Values built by a function, such as device names, the
 * re-home warning and the numeric masks, are called directly as well. The tests share no state and
 * can run in any order. A constant that is not listed in a table is not checked.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/services/Device.hpp"
#include "domain/vocabulary/AlarmNames.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"

namespace {

using namespace Varnok::Ostrel;

// One row of a comparison table. It owns no characters: the label and both views point into
// storage that must outlive the row, which string literals and static constants do.
struct Entry {
    const char* field;
    // Both sides are views so that the comparison is by content. Two plain char pointers would be
    // compared by address.
    std::string_view actual;
    std::string_view expected;
};
// The # operator turns the constant's name into the label, so name and value cannot drift apart.
// The class name is not part of the label; where two classes share a name, such as ValveRehome,
// the failing test tells them apart. Commas inside a quoted text do not split the macro's
// arguments.
#define ENTRY(Class, field, text) \
    Entry { #field, Class::field, text }

// An empty table passes without a word, which is why the two longest tables also have their size
// checked.
void ExpectTable(const std::vector<Entry>& table) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong row instead of
    // just the first.
    for (const auto& entry : table) EXPECT_EQ(entry.actual, entry.expected) << entry.field;
}

TEST(VocabulariesTest, DeviceNames) {
    ExpectTable({
        ENTRY(DeviceNames, KavloG2, "Kavlo G2"),
        ENTRY(DeviceNames, KavloPlusValve, "Kavlo Plus Valve"),
        ENTRY(DeviceNames, IrCommunicationDevice, "IR Communication Device"),
        ENTRY(DeviceNames, TeskarEndpoint, "Teskar Endpoint"),
        ENTRY(DeviceNames, DrisselLcd, "Drissel LCD"),
    });
}

// Known codes are not one block per product, so the lookup cannot be reduced to the high byte or
// to a range.
TEST(VocabulariesTest, DeviceGetName) {
    using Domain::Services::Device;
    // 0x0D00 shares its name with the 0x0600 group although its high byte differs. A failure
    // prints the code in decimal, for example 1536 for 0x0600.
    for (std::uint32_t code : {0x0600u, 0x0601u, 0x0602u, 0x0603u, 0x0D00u})
        EXPECT_EQ(Device::GetName(code), "Teskar Endpoint") << code;
    // 0x0701 is left out on purpose of this list, as the next line expects it to be unknown.
    for (std::uint32_t code : {0x0700u, 0x0702u, 0x0703u}) EXPECT_EQ(Device::GetName(code), "Kavlo G2") << code;
    // These codes sit next to known ones: 0x0701 lies between two Kavlo G2 codes, while 0x0604 and
    // 0x0D01 are one past a Teskar code. An unknown code, zero included, gives a text and no
    // exception.
    for (std::uint32_t code : {0x0701u, 0x0604u, 0x0000u, 0x0D01u}) EXPECT_EQ(Device::GetName(code), "Unknown") << code;
}

TEST(VocabulariesTest, DialogTitles) {
    // A title cannot be derived from its constant's name: ForceRf, for instance, reads as a
    // network session. All valve moves share the one title ValveMovement.
    ExpectTable({
        ENTRY(DialogTitles, Read, "Reading Device"),
        ENTRY(DialogTitles, ValveMovement, "Moving Valve"),
        ENTRY(DialogTitles, ValveRehome, "Re-Homing Valve"),
        ENTRY(DialogTitles, StorageMode, "Updating Device to Storage Mode"),
        ENTRY(DialogTitles, TestMode, "Updating Device to Test Mode"),
        ENTRY(DialogTitles, GetProgramData, "Loading Programming"),
        ENTRY(DialogTitles, SetProgramData, "Saving Programming"),
        ENTRY(DialogTitles, ActivateEndpoint, "Activating Endpoint"),
        ENTRY(DialogTitles, ForceRf, "Running Network Session"),
    });
}

TEST(VocabulariesTest, DialogMessages) {
    // Unlike the single title for a valve move, there is a separate message for each of the three
    // target positions. ActivateEndpoint and ForceRf have a title above but no row in this table.
    ExpectTable({
        ENTRY(DialogMessages, Read, "Data processing in progress..."),
        ENTRY(DialogMessages, ValveRestricted, "Moving valve to restricted flow position in progress..."),
        ENTRY(DialogMessages, ValveParial, "Moving valve to partially restricted position in progress..."),
        ENTRY(DialogMessages, ValveOpen, "Moving valve to open postition in progress..."),
        ENTRY(DialogMessages, ValveRehome, "Re-Homing valve in progress..."),
        ENTRY(DialogMessages, StorageMode, "Updating device to Storage mode in progress..."),
        ENTRY(DialogMessages, TestMode, "Updating device to Test mode in progress..."),
        ENTRY(DialogMessages, GetProgramData, "Loading programming options in progress..."),
        ENTRY(DialogMessages, SetProgramData, "Saving programming changes in progress..."),
    });
}

// The warning is made by a function and not held as a constant, because a message is a mutable
// object that callers may edit.
TEST(VocabulariesTest, RehomeRequiredIsANewWarningEachTime) {
    auto first = ResponseMessages::RehomeRequired();
    EXPECT_EQ(first.MessageSeverity, Model::Message::Severity::warning);
    EXPECT_EQ(first.MessageText, "New Valve Detected. Re-Home Action is Required.");
    // The severity is written as its name, not as a number, and the text goes under the key
    // message. The key order counts as well: a JSON type that sorts its keys would put message
    // before severity.
    EXPECT_EQ(first.ToJson().dump(),
              R"({"severity":"warning","message":"New Valve Detected. Re-Home Action is Required."})");
    first.MessageText = "changed";
    // The edit above stayed in the caller's own object, so the next call gives the original text
    // again.
    EXPECT_EQ(ResponseMessages::RehomeRequired().MessageText, "New Valve Detected. Re-Home Action is Required.");
}

TEST(VocabulariesTest, InputMasksAreTheirPatternsAndCompile) {
    // Float and Fixed build their patterns at run time. A row keeps just a view, so the results
    // are held in named strings that outlive the table, and two of them are compiled further down.
    const std::string float_ = InputMasks::Float();
    const std::string fixed0 = InputMasks::Fixed(0);
    const std::string fixed12 = InputMasks::Fixed(12);
    // The built patterns use Entry directly, since the macro can name just a class constant. Raw
    // strings keep the backslash before the point as it stands. The masks differ on partial input:
    // SingleDecimalPlace accepts an empty text and "12.", Float rejects "12." because a digit must
    // follow the point, and Integer needs at least one digit while NineDigitInteger needs none.
    ExpectTable({
        ENTRY(InputMasks, SingleDecimalPlace, R"(^[0-9]*(\.[0-9]?)?$)"),
        ENTRY(InputMasks, FourDecimalPlaces, R"(^[0-9]*(\.[0-9]{0,4})?$)"),
        ENTRY(InputMasks, NineDigitInteger, "^[0-9]{0,9}$"),
        ENTRY(InputMasks, EightDigitInteger, "^[0-9]{0,8}$"),
        ENTRY(InputMasks, Integer, "^[0-9]+$"),
        Entry{"Float", float_, R"(^[0-9]*(\.[0-9]+)?$)"},
        Entry{"Fixed(0)", fixed0, R"(^[0-9]*(\.[0-9]{0,0})?$)"},
        Entry{"Fixed(12)", fixed12, R"(^[0-9]*(\.[0-9]{0,12})?$)"},
    });
    // The constant and the builder must agree: with 4 places the builder gives the same pattern,
    // character for character.
    EXPECT_EQ(InputMasks::Fixed(4), InputMasks::FourDecimalPlaces);
    // A malformed pattern would show up only when it is compiled, as std::regex then throws, so
    // equality with the expected text is not enough.
    for (std::string_view mask : {InputMasks::SingleDecimalPlace, InputMasks::FourDecimalPlaces,
                                  InputMasks::NineDigitInteger, InputMasks::EightDigitInteger, InputMasks::Integer}) {
        // std::regex has no constructor for a string view, hence the copy into a string.
        EXPECT_NO_THROW(std::regex(std::string(mask))) << mask;
    }
    EXPECT_TRUE(std::regex_match("12.5", std::regex(std::string(InputMasks::SingleDecimalPlace))));
    // The optional second digit class takes one digit at most, so the second 5 is left over and
    // the match of the whole text fails.
    EXPECT_FALSE(std::regex_match("12.55", std::regex(std::string(InputMasks::SingleDecimalPlace))));
    // Zero places gives the quantifier {0,0}: the point itself is still allowed, as in "1.", but
    // no digit may follow it.
    EXPECT_FALSE(std::regex_match("1.5", std::regex(fixed0)));
    // Twelve digits after the point are exactly the limit.
    EXPECT_TRUE(std::regex_match("1.123456789012", std::regex(fixed12)));
}

TEST(VocabulariesTest, Permissions) {
    // Some constants hold several permission names in one string, joined by commas without spaces;
    // OST_KavloG2_ProgramDevice has three, and the first of them has no action part. The whole
    // string is compared, so the order of the names counts too. The spelling does not follow the
    // constant either: OST_TeskarEndpoint_ForceRf ends in ForceRF.
    ExpectTable({
        ENTRY(Permissions, OST_KavloPlusValve_LocalActuation,
              "OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation"),
        ENTRY(Permissions, OST_KavloPlusValve_ReHome,
              "OST:KavloPlus:KavloPlus:Re_Home_Valve,OST:KavloPlusValve:KavloPlusValve:ReHome"),
        ENTRY(Permissions, OST_KavloPlusValve_Test,
              "OST:KavloPlus:KavloPlus:Enter_Test_Mode,OST:KavloPlusValve:KavloPlusValve:Test"),
        ENTRY(Permissions, OST_TeskarEndpoint_Activate,
              "OST:Teskar_Endpoint:Teskar_Endpoint:Activation,OST:TeskarEndpoint:TeskarEndpoint:Activate"),
        ENTRY(Permissions, OST_TeskarEndpoint_ClearAlarms, "OST:TeskarEndpoint:TeskarEndpoint:ClearAlarms"),
        ENTRY(Permissions, OST_TeskarEndpoint_ClockSync, "OST:TeskarEndpoint:TeskarEndpoint:ClockSync"),
        ENTRY(Permissions, OST_TeskarEndpoint_DeviceReset, "OST:TeskarEndpoint:TeskarEndpoint:DeviceReset"),
        ENTRY(Permissions, OST_TeskarEndpoint_ForceRead, "OST:TeskarEndpoint:TeskarEndpoint:ForceRead"),
        ENTRY(Permissions, OST_TeskarEndpoint_ForceRf, "OST:TeskarEndpoint:TeskarEndpoint:ForceRF"),
        ENTRY(Permissions, OST_TeskarEndpoint_HighPower, "OST:TeskarEndpoint:TeskarEndpoint:HighPower"),
        ENTRY(Permissions, OST_TeskarEndpoint_ProgramDevice, "OST:TeskarEndpoint:TeskarEndpoint:ProgramDevice"),
        ENTRY(Permissions, OST_TeskarEndpoint_QuickRead, "OST:TeskarEndpoint:TeskarEndpoint:QuickRead"),
        ENTRY(Permissions, OST_TeskarEndpoint_Start, "OST:TeskarEndpoint:TeskarEndpoint:Start"),
        ENTRY(Permissions, OST_TeskarEndpoint_Pause, "OST:TeskarEndpoint:TeskarEndpoint:Pause"),
        ENTRY(Permissions, OST_TeskarEndpoint_Stop, "OST:TeskarEndpoint:TeskarEndpoint:Stop"),
        ENTRY(Permissions, KVAL_Teskar_Parameters, "KVAL:OST:TeskarEndpoint:Parameters"),
        ENTRY(Permissions, KVAL_Teskar_Actions, "KVAL:OST:TeskarEndpoint:Actions"),
        ENTRY(Permissions, KVAL_KavloG2_Parameters, "KVAL:OST:KavloG2:Parameters"),
        ENTRY(Permissions, OST_KavloG2_ProgramDevice,
              "OST:KavloPlusG2:KavloPlusG2,OST:KavloG2:KavloG2:Program,OST:KavloG2:KavloG2:ProgramDevice"),
        ENTRY(Permissions, OST_KavloG2_Activate, "OST:KavloG2:KavloG2:Activate"),
        ENTRY(Permissions, OST_KavloG2_ExtractData, "OST:KavloG2:KavloG2:ExtractData"),
        ENTRY(Permissions, OST_KavloG2_StorageMode, "OST:KavloG2:KavloG2:StorageMode"),
        ENTRY(Permissions, OST_KavloG2_ZeroTotalizer, "OST:KavloG2:KavloG2:ZeroTotalizer"),
        ENTRY(Permissions, OST_KavloG2_ClearAlarms, "OST:KavloG2:KavloG2:ClearAlarms"),
        ENTRY(Permissions, OST_IrCommunicationDevice_WriteConfiguration,
              "OST:IrCommunicationDevice:IrCommunicationDevice:WriteConfiguration"),
    });
}

TEST(VocabulariesTest, Parameters) {
    // A constant's prefix does not fix the prefix of its text. EncoderUnitOfMeasure and
    // PelagonRateOfFlowUnit both start with "Kavlo.", four endpoint texts use
    // "Endpoint.Parameters." in the plural, and the last four rows are plain labels without a
    // group. Two constants share the text for the SIM ICCID, so a text does not lead back to one
    // constant. The dash in the two dual encoder texts is written as its UTF-8 bytes, which keeps
    // the expected value independent of the encoding of the source.
    const std::vector<Entry> table{
        ENTRY(Parameters, DeviceHardwareVersion, "Device.Parameter.Hardware-Version"),
        ENTRY(Parameters, DeviceFirmwareVersion, "Device.Parameter.Firmware-Version"),
        ENTRY(Parameters, EndpointNumberOfDials, "Endpoint.Parameter.Number-of-Dials"),
        ENTRY(Parameters, EndpointSerialNumber, "Endpoint.Parameter.Serial-Number"),
        ENTRY(Parameters, EndpointOperatingMode, "Endpoint.Parameter.Operating-Mode"),
        ENTRY(Parameters, EndpointMeterReadInternal, "Endpoint.Parameter.Meter-Read-Interval"),
        ENTRY(Parameters, EndpointCurrentMeterReading, "Endpoint.Parameter.Current-Raw-Meter-Reading"),
        ENTRY(Parameters, EndpointCurrentDeviceTime, "Endpoint.Parameter.Current-Device-Time"),
        ENTRY(Parameters, EndpointLatitude, "Endpoint.Parameter.Latitude"),
        ENTRY(Parameters, EndpointLongitude, "Endpoint.Parameter.Longitude"),
        ENTRY(Parameters, EndpointBatteryLife, "Endpoint.Parameter.Battery-Life"),
        ENTRY(Parameters, EndpointDailyReading, "Endpoint.Parameter.Daily-Reading"),
        ENTRY(Parameters, EndpointCurrentReading, "Endpoint.Parameter.Current-Reading"),
        ENTRY(Parameters, EndpointDialCount, "Endpoint.Parameter.Dial-Count"),
        ENTRY(Parameters, EndpointStatus, "Endpoint.Parameters.Status-Indicators"),
        ENTRY(Parameters, EndpointInterface, "Endpoint.Parameters.Endpoint-Interface"),
        ENTRY(Parameters, EndpointCarrier, "Endpoint.Parameters.Carrier"),
        ENTRY(Parameters, EndpointNetworkCarrierTechnology, "Endpoint.Parameters.Network-Carrier-Technology"),
        ENTRY(Parameters, EndpointName, "Endpoint.Parameter.Endpoint-Name"),
        ENTRY(Parameters, EndpointModemManufacturer, "Endpoint.Parameter.Modem-Manufacturer"),
        ENTRY(Parameters, EndpointModemModel, "Endpoint.Parameter.Modem-Model"),
        ENTRY(Parameters, EndpointModemSimIccid, "Endpoint.Parameter.Modem-SIM-ICCID"),
        ENTRY(Parameters, EndpointModemSimICCID, "Endpoint.Parameter.Modem-SIM-ICCID"),
        ENTRY(Parameters, EndpointUpTime, "Endpoint.Parameter.Uptime"),
        ENTRY(Parameters, EndpointModem, "Endpoint.Parameter.Modem"),
        ENTRY(Parameters, EndpointSignalStrength, "Endpoint.Parameter.Signal-Strength"),
        ENTRY(Parameters, EndpointApn, "Endpoint.Parameter.Access-Point-Name"),
        ENTRY(Parameters, EndpointApnRegion, "Endpoint.Parameter.Access-Point-Region"),
        ENTRY(Parameters, EndpointTemperature, "Endpoint.Parameter.Endpoint-Temperature"),
        ENTRY(Parameters, EndpointMeterMode, "Endpoint.Parameter.Meter-Mode"),
        ENTRY(Parameters, EndpointModemImei, "Endpoint.Parameter.Modem-IMEI"),
        ENTRY(Parameters, ValvePosition, "Valve.Parameter.Position"),
        ENTRY(Parameters, ValveBatteryLife, "Valve.Parameter.Battery-Life"),
        ENTRY(Parameters, ValveStatus, "Valve.Parameter.Status-Indicators"),
        ENTRY(Parameters, ValveOperatingMode, "Valve.Parameter.Operating-Mode"),
        ENTRY(Parameters, ValveSerialNumber, "Valve.Parameter.Serial-Number"),
        ENTRY(Parameters, ValveLastMovementTime, "Valve.Parameter.Last-Movement-Time"),
        ENTRY(Parameters, ValveDeviceId, "Valve.Parameter.Device-ID"),
        ENTRY(Parameters, KavloSerialNumber, "Kavlo.Parameter.Serial-Number"),
        ENTRY(Parameters, KavloSize, "Kavlo.Parameter.Meter-Size"),
        ENTRY(Parameters, KavloPressure, "Kavlo.Parameter.Pressure"),
        ENTRY(Parameters, KavloOperatingMode, "Kavlo.Parameter.Operating-Mode"),
        ENTRY(Parameters, KavloVisualReading, "Kavlo.Parameter.Visual-Reading"),
        ENTRY(Parameters, KavloTemperatureAir, "Kavlo.Parameter.Ambient-Temperature"),
        ENTRY(Parameters, KavloTemperatureFluid, "Kavlo.Parameter.Fluid-Temperature"),
        ENTRY(Parameters, KavloScreens, "Kavlo.Parameter.Screens"),
        ENTRY(Parameters, KavloStatus, "Kavlo.Parameter.Status-Indicators"),
        ENTRY(Parameters, KavloEndpointType, "Kavlo.Parameter.Endpoint-Type"),
        ENTRY(Parameters, KavloCurrentDeviceTime, "Kavlo.Parameter.Current-Device-Time"),
        ENTRY(Parameters, PelagonRateOfFlowUnit, "Kavlo.Parameter.Rate-of-Flow-Unit"),
        ENTRY(Parameters, PelagonRateOfFlowTime, "Kavlo.Parameter.Rate-of-Flow-Time"),
        ENTRY(Parameters, EncoderDigitsFromEncoder, "Encoder.Parameter.Digits-from-Encoder"),
        ENTRY(Parameters, EncoderDigitsFromEncoderDual, "Encoder.Parameter.Digits-from-Encoder-\xE2\x80\x93-Dual"),
        ENTRY(Parameters, EncoderOutput, "Encoder.Parameter.Encoder-Output"),
        ENTRY(Parameters, EncoderOutputDual, "Encoder.Parameter.Encoder-Output-\xE2\x80\x93-Dual"),
        ENTRY(Parameters, EncoderUnitOfMeasure, "Kavlo.Parameter.Unit-of-Measure"),
        ENTRY(Parameters, EncoderBillingUnit, "Kavlo.Parameter.Billing-Unit"),
        ENTRY(Parameters, EncoderCurrentMeterReading, "Encoder.Parameter.Current-Meter-Readings"),
        ENTRY(Parameters, EncoderDials, "Encoder.Parameter.Dials"),
        ENTRY(Parameters, EncoderMeterSizeAndType, "Encoder.Parameter.Meter-Size-And-Type"),
        ENTRY(Parameters, EncoderProtocal, "Encoder.Parameter.Protocol"),
        ENTRY(Parameters, EncoderReverseFlowTotal, "Encoder.Parameter.Reverse-Flow-Total"),
        ENTRY(Parameters, EncoderStatus, "Encoder.Parameter.Status"),
        ENTRY(Parameters, EncoderType, "Encoder.Parameter.Encoder-Type"),
        ENTRY(Parameters, EncoderMedium, "Encoder.Parameter.Medium"),
        ENTRY(Parameters, MeterAlarms, "Meter.Parameter.Alarms"),
        ENTRY(Parameters, MeterAlarmsEmptyPipe, "Meter.Parameter.Alarms.Empty-Pipe"),
        ENTRY(Parameters, MeterAlarmsTemperature, "Meter.Parameter.Alarms.Temperature"),
        ENTRY(Parameters, MeterAlarmsEndOfLife, "Meter.Parameter.Alarms.End-Of-Life"),
        ENTRY(Parameters, MeterAlarmsNoUsage, "Meter.Parameter.Alarms.No-Usage"),
        ENTRY(Parameters, MeterAlarmsReverseFlow, "Meter.Parameter.Alarms.Reverse-Flow"),
        ENTRY(Parameters, MeterAlarmsSuspectedLeak, "Meter.Parameter.Alarms.Suspected-Leak"),
        ENTRY(Parameters, MeterAlarmsProgramAlert, "Meter.Parameter.Alarms.Program-Alert"),
        ENTRY(Parameters, MeterAlarmsMeasurementError, "Meter.Parameter.Alarms.Measurement-Error"),
        ENTRY(Parameters, MeterAlarmsPressure, "Meter.Parameter.Alarms.Pressure"),
        ENTRY(Parameters, MeterAlarmsExceedingMaxFlow, "Meter.Parameter.Alarms.Exceeding-Max-Flow"),
        ENTRY(Parameters, MeterAlarmsHighFlow, "Meter.Parameter.Alarms.High-Flow"),
        ENTRY(Parameters, MeterAlarmsLowFlow, "Meter.Parameter.Alarms.Low-Flow"),
        ENTRY(Parameters, Meter420MaxMeasurement, "Maximum Measurement"),
        ENTRY(Parameters, MeterScaledUnscaledPulses, "Number of Pulses"),
        ENTRY(Parameters, MeterScaledPulseWidth, "Pulse Width"),
        ENTRY(Parameters, MeterUnscaledNumberOfPulses, "Unscaled Number of Pulses"),
    };
    // Counts the rows of this table, not the constants in the class. It catches a row lost in an
    // edit and must be raised together with each row added.
    EXPECT_EQ(table.size(), 82u);
    ExpectTable(table);
    // The whole map is compared, so an added sensor number fails here as well as a changed name.
    // Sensor 0 is the air and sensor 1 the fluid.
    EXPECT_EQ(Parameters::TemperatureSensorNames(),
              (std::map<std::uint8_t, std::string_view>{{0, "Kavlo.Parameter.Ambient-Temperature"},
                                                        {1, "Kavlo.Parameter.Fluid-Temperature"}}));
}

TEST(VocabulariesTest, AlarmNameTable) {
    using Programming::AlarmNames;
    // The numbers are the alarm codes, 0 to 9 without a gap. The same numbers close the alarm
    // entries in the ParameterIds test: Program Alert is 6 here and ProgramAlarm is "1A05-01-06"
    // there. A renumbering has to touch both.
    const std::map<std::uint8_t, std::string> expected{
        {0, "Empty Pipe"},   {1, "Temperature"},       {2, "End Of Life"},   {3, "No Usage"},
        {4, "Reverse Flow"}, {5, "Suspected Leak"},    {6, "Program Alert"}, {7, "Measurement Error"},
        {8, "Pressure"},     {9, "Exceeding Max Flow"}};
    EXPECT_EQ(AlarmNames::AlarmValueNames(), expected);
    // The reverse map is keyed by name. Ten entries mean that no two alarms share a name, since a
    // duplicate would have collapsed into one.
    EXPECT_EQ(AlarmNames::AlarmNamesValue().size(), 10u);
    // The lowest and the highest code are looked up by name, which would expose a reverse map
    // shifted by one.
    EXPECT_EQ(AlarmNames::AlarmNamesValue().at("Exceeding Max Flow"), 9);
    EXPECT_EQ(AlarmNames::AlarmNamesValue().at("Empty Pipe"), 0);
    // Copied into a vector so that the values and their order are compared without depending on
    // the container's type. Codes 0, 2, 3 and 5, which are empty pipe, end of life, no usage and
    // suspected leak, have no duration.
    EXPECT_EQ(std::vector<std::uint8_t>(AlarmNames::AlarmsWithDuration.begin(), AlarmNames::AlarmsWithDuration.end()),
              (std::vector<std::uint8_t>{1, 4, 6, 7, 8, 9}));
}

TEST(VocabulariesTest, ParameterIds) {
    // An identifier has one to three parts joined by hyphens, written as upper-case hexadecimal
    // digits with leading zeros, as in "0200", "0030-0C" and "0E01-05-0A". These are compared as
    // text, so "30-C" would not do. Where a value exists twice, the last part tells the two apart:
    // the encoder digits end in 00 and 01.
    const std::vector<Entry> table{
        ENTRY(ParameterIds, UnitOfVolume, "0030-07"),
        ENTRY(ParameterIds, BillingUnits, "0030-0C"),
        ENTRY(ParameterIds, DigitsFromEncoder0, "0043-04-00"),
        ENTRY(ParameterIds, DigitsFromEncoder1, "0043-04-01"),
        ENTRY(ParameterIds, RateOfFlowUnit, "0031-07-00"),
        ENTRY(ParameterIds, RateOfFlowTimeUnit, "0031-07-01"),
        ENTRY(ParameterIds, TemperatureUnit, "0038-07"),
        ENTRY(ParameterIds, PressureUnit, "0039-07"),
        ENTRY(ParameterIds, TotalConsumption, "0E01-05-05"),
        ENTRY(ParameterIds, ForwardFlowTotal, "0E01-05-19"),
        ENTRY(ParameterIds, SixDigitDisplay, "0E01-05-07"),
        ENTRY(ParameterIds, TestMode, "0E01-05-06"),
        ENTRY(ParameterIds, ReverseFlowTotal, "0E01-05-13"),
        ENTRY(ParameterIds, RateOfFlow, "0E01-05-08"),
        ENTRY(ParameterIds, PressureScreen, "0E01-05-09"),
        ENTRY(ParameterIds, TemperatureScreen, "0E01-05-0A"),
        ENTRY(ParameterIds, AlarmAndOperatingMode, "0E01-05-0B"),
        ENTRY(ParameterIds, FirmwareVersion, "0E01-05-0E"),
        ENTRY(ParameterIds, Checksum, "0E01-05-0C"),
        ENTRY(ParameterIds, ProgrammedDate, "0E01-05-11"),
        ENTRY(ParameterIds, EventCounter, "0E01-05-1B"),
        ENTRY(ParameterIds, AllSegmentsOn, "0E01-05-01"),
        ENTRY(ParameterIds, SetPoint420ma, "0E01-05-15"),
        ENTRY(ParameterIds, ScaledPulseSetPoint, "0E01-05-14"),
        ENTRY(ParameterIds, UnscaledPulseSetPoint, "0E01-05-1A"),
        ENTRY(ParameterIds, CommunicationStatus, "0E01-05-18"),
        ENTRY(ParameterIds, AllSegmentsOff, "0E01-05-00"),
        ENTRY(ParameterIds, Unused, "0E01-05-FF"),
        ENTRY(ParameterIds, EndpointCurrentReading, "0044-02"),
        ENTRY(ParameterIds, EndpointDialCount, "0044-04"),
        ENTRY(ParameterIds, EndpointMeterMode, "0200"),
        ENTRY(ParameterIds, ProgramAlarm, "1A05-01-06"),
        ENTRY(ParameterIds, EmptyPipeAlarm, "1A05-01-00"),
        ENTRY(ParameterIds, EndOfLifeAlarm, "1A05-01-02"),
        ENTRY(ParameterIds, MaxFlowAlarm, "1A05-01-09"),
        ENTRY(ParameterIds, MeasurementErrorAlarm, "1A05-01-07"),
        ENTRY(ParameterIds, NoUsageAlarm, "1A05-01-03"),
        ENTRY(ParameterIds, PressureAlarm, "1A05-01-08"),
        ENTRY(ParameterIds, ReverseFlowAlarm, "1A05-01-04"),
        ENTRY(ParameterIds, SuspectedLeakAlarm, "1A05-01-05"),
        ENTRY(ParameterIds, TemperatureAlarm, "1A05-01-01"),
        ENTRY(ParameterIds, Meter420MaxMeasurement, "0C88"),
        ENTRY(ParameterIds, MeterScaledUnscaledPulses, "0045-05"),
        ENTRY(ParameterIds, MeterScaledPulseWidth, "0045-03"),
        ENTRY(ParameterIds, EndpointApn, "0115"),
    };
    // As with the parameter names, this guards the table against a lost row and has to change with
    // it.
    EXPECT_EQ(table.size(), 45u);
    ExpectTable(table);
}

}  // namespace
