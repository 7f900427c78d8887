/*
 * Builds the key tables of a Kavlo G2 meter and two Teskar endpoints, and sets up a simulated
 * device to play them. Small encoders turn numbers, text and sub-key groups into little-endian
 * bytes, and the table functions pair those bytes with key numbers, repeating a key that has
 * several channels or alarms. A caller takes a table, may change it with SetKey, and passes it to
 * a Play function. Changes belong before that call, since the Play functions work from the table
 * as it stands then and add the answers that stored values alone do not give.
 */
#include "sim/platform/PelagonDevices.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "core/io/LittleEndianStream.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/ValueAdds.hpp"
#include "sim/platform/DataLogKeyHandlers.hpp"
#include "sim/platform/EndpointSessionScripts.hpp"

namespace Varnok::Testing {

using namespace Varnok::Pelagon;
using Bytes = SimulatedPelagonDevice::Bytes;
using Reply = SimulatedPelagonDevice::Reply;
using Core = PelagonCoreKey;
using Extended = PelagonExtendedKey;
using Local = Model::PelagonLocalKey;

namespace {

// The store serves values as they stand, in the little-endian order every request of the system uses.
const IO::StreamFactory LittleEndian(&IO::LittleEndianStream::Create);

// The encoders that return Bytes, apart from the single-byte one, end up here, so the byte order
// is decided in one place. U16(0x8001), for example, gives 01 80.
Bytes Written(const ValueWriter& writer) { return WriteToArray(LittleEndian, writer); }
Bytes U8(uint8_t v) { return {v}; }
Bytes U16(uint16_t v) {
    return Written([v](IO::StreamBase& s) { s.WriteUInt16(v); });
}
Bytes I16(int16_t v) {
    return Written([v](IO::StreamBase& s) { s.WriteInt16(v); });
}
Bytes U32(uint32_t v) {
    return Written([v](IO::StreamBase& s) { s.WriteUInt32(v); });
}
// NUL-terminated.
Bytes Text(const std::string& text) {
    return Written([text](IO::StreamBase& s) { s.WriteString(text); });
}
// A modem's reply as the endpoint keeps it: when it was cached, then the text.
Bytes Cached(int32_t cacheTime, const std::string& text) {
    // The time takes the first four bytes as a signed number, and the text follows with its NUL.
    return Written([=](IO::StreamBase& s) { s.WriteInt32(cacheTime).WriteString(text); });
}
// A limit or threshold: the unit code, then the value.
Bytes UnitAndValue(uint16_t unit, float value) {
    return Written([=](IO::StreamBase& s) { s.WriteUInt16(unit).WriteSingle(value); });
}
// Firmware version groups: major, minor, revision.
Bytes Versions(std::initializer_list<std::tuple<uint8_t, uint8_t, uint16_t>> groups) {
    // The lambda gets a vector of its own because an initializer list does not own its elements.
    // Each group takes four bytes: {3, 4, 210} becomes 03 04 D2 00.
    const std::vector<std::tuple<uint8_t, uint8_t, uint16_t>> list(groups);
    return Written([list](IO::StreamBase& s) {
        for (const auto& [major, minor, revision] : list) s.WriteByte(major).WriteByte(minor).WriteUInt16(revision);
    });
}
Bytes HardwareVersion(uint32_t part, uint16_t dash, uint16_t revision) {
    // Eight bytes in a fixed order. Part 40512, dash 3, revision 2 becomes 40 9E 00 00 03 00 02
    // 00.
    return Written([=](IO::StreamBase& s) { s.WriteUInt32(part).WriteUInt16(dash).WriteUInt16(revision); });
}
Bytes SubKeys(const std::function<void(PelagonSubKeyValueBuilder&)>& fill) {
    // The builder has to use the same byte order as the outer writer, because its finished
    // sub-keys are copied into a value that is served as it stands. The fill runs first and the
    // build second, so an entry added by the fill is in the result.
    PelagonSubKeyValueBuilder builder(LittleEndian);
    fill(builder);
    return Written([&builder](IO::StreamBase& s) { builder.Build(s); });
}
// Unlike U32 and its neighbours, this and the next three return a writer to be run later, not
// finished bytes. They are for sub-keys added by raw number, where the caller picks the encoding.
// The value is captured by copy, so the writer can outlive the call.
ValueWriter F32(float v) {
    return [v](IO::StreamBase& s) { s.WriteSingle(v); };
}
ValueWriter F64(double v) {
    return [v](IO::StreamBase& s) { s.WriteDouble(v); };
}
ValueWriter U64(uint64_t v) {
    return [v](IO::StreamBase& s) { s.WriteUInt64(v); };
}
ValueWriter I8(int8_t v) {
    // The cast keeps the two's complement bits, so a resolution of -2 is sent as 0xFE.
    return [v](IO::StreamBase& s) { s.WriteByte(static_cast<uint8_t>(v)); };
}

// Seconds since 2000-01-01 00:00:00 UTC.
constexpr uint32_t May14At0930 = 768994200;    // 2024-05-14 09:30:00
// 912 seconds after the constant above, which is 8900 whole days (768960000) plus 34200 seconds
// for 09:30.
constexpr uint32_t May14At094512 = 768995112;  // 2024-05-14 09:45:12
constexpr uint32_t May13At162005 = 768932405;  // 2024-05-13 16:20:05

// ---- the meter's keys ----

Bytes ThreeWireChannel(uint8_t channel, uint8_t protocol, uint32_t mask, uint8_t dials, int8_t resolution,
                       uint16_t unit) {
    using S = ThreeWireConfigurationSubKey;
    // One value describes one channel. A meter with two channels has two rows under the same key,
    // told apart by the channel ID inside the value, so two rows should not share an ID.
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::ChannelID, channel);
        s.Add(S::Protocol, protocol);
        s.Add(S::SensusFieldMask, mask);
        s.Add(S::DialCount, dials);
        s.Add(S::Resolution.Value(), I8(resolution));
        s.Add(S::Unit, unit);
        s.Add(S::TemperatureFormat, uint8_t{0});
    });
}

Bytes Totalizer(uint8_t channel, double value, const std::string& text, uint8_t unit, int8_t exponent, uint8_t bars) {
    using S = FlowTotalizerSubKey;
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::ChannelID, channel);
        // The total is given twice, as a double and as the text in the next entry. Nothing derives
        // one from the other, so a caller that changes the value must change the text with it:
        // 12345.67 goes with "0012345.67".
        s.Add(S::ValueFloat64.Value(), F64(value));
        s.Add(S::ValueString, text);
        s.Add(S::Unit, unit);
        s.Add(S::IntegerResolution.Value(), I8(exponent));
        // The number of decimals is the exponent with its sign turned: -2 gives 2, which fits the
        // two digits after the point in the text.
        s.Add(S::DisplayDecimals.Value(), I8(static_cast<int8_t>(-exponent)));
        s.Add(S::OverflowCount, uint32_t{0});
        s.Add(S::DisplayDecimalCharacter, uint8_t{0});
        s.Add(S::DisplayBillingBars, bars);
    });
}

Bytes TemperatureChannel(uint8_t channel, float value) {
    using S = TemperatureSubKey;
    // The unit is fixed, so callers give the value in Celsius: 14.5 is sent as it is, with no
    // conversion.
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::ChannelID, channel);
        s.Add(S::ValueFloat32.Value(), F32(value));
        s.Add(S::Unit, uint16_t{0});  // Celsius
    });
}

Bytes AlarmConfiguration(uint8_t index, bool enabled, uint32_t debounce, uint32_t clear) {
    using S = AlarmDriverConfigurationSubKey;
    // Configuration and status are separate rows under separate keys, joined only by the alarm
    // index. The enabled flag is given to both, so an alarm switched off here must be switched off
    // in its status row too, as alarms 6 and 9 are in the meter's table.
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::AlarmIndex, index);
        s.Add(S::Configuration, static_cast<uint8_t>(enabled ? 1 : 0));
        s.Add(S::DebounceDuration, debounce);
        s.Add(S::ClearDuration, clear);
    });
}

// States: 0 inactive, 1 triggered, 2 active, 3 waiting to clear.
Bytes AlarmStatus(uint8_t index, bool enabled, uint8_t state, uint32_t debounce, uint32_t active, uint32_t clear) {
    using S = AlarmDriverStatusSubKey;
    // The counters are taken as given and not checked against the state or the configured
    // durations. Alarm 3 of the meter shows a matching set: state 1, a debounce counter of 5400,
    // and a configured debounce of 86400.
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::AlarmIndex, index);
        s.Add(S::Configuration, static_cast<uint8_t>(enabled ? 1 : 0));
        s.Add(S::State, state);
        s.Add(S::DebounceCounter, debounce);
        s.Add(S::ActiveCounter, active);
        s.Add(S::ClearCounter, clear);
        // This sub-key is added by its number, and its byte is worked out from the state: 1 for
        // active and for waiting to clear, otherwise 0. Alarm 4 in state 3 therefore sends 1,
        // while alarm 3 in state 1 sends 0.
        s.Add(uint16_t{7}, ValueWriter([state](IO::StreamBase& st) {
                  st.WriteByte(static_cast<uint8_t>(state == 2 || state == 3 ? 1 : 0));
              }));
    });
}

// Functional types: 2 scaled pulse, 5 unscaled pulse.
Bytes PulseOutput(uint8_t channel, uint8_t type, float weight, uint64_t sent, double total) {
    using S = PulseOutputConfigurationSubKey;
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::ChannelID, channel);
        s.Add(S::OutputFunctionalType, type);
        // Both widths are the same for each output built here, and together they make 1.0.
        s.Add(S::PulseWidthOnTime.Value(), F32(0.035f));
        s.Add(S::PulseWidthOffTime.Value(), F32(0.965f));
        s.Add(S::PulseWeight.Value(), F32(weight));
        s.Add(S::FullScaleFrequency.Value(), F32(0.0f));
        s.Add(S::NumberOfPulsesTransmitted.Value(), U64(sent));
        s.Add(S::NumberOfPulsesRemaining.Value(), U64(0));
        s.Add(S::PulseTotalizer.Value(), F64(total));
    });
}

// ---- the endpoints' keys ----

struct EndpointValues {
    uint32_t ProductCode;
    uint32_t SerialNumber;
    uint32_t Reading;
    uint32_t Clock;
    uint16_t Status;
    int16_t Temperature;  // tenths of a degree Celsius
    // The cache times of the modem values are counted back from this, by 240 or 3600. Keep it at
    // 3600 or more, or the earlier ones turn negative. With 98765 they are 98525 and 95165.
    uint32_t UpTime;
    std::tuple<uint8_t, uint8_t, uint16_t> Arm;
    std::string FirmwareText;
    uint32_t HardwarePart;
    uint16_t HardwareDash;
    uint16_t HardwareRevision;
    std::string HardwareText;
    std::string Apn;
    std::string Imei;
    std::string Manufacturer;
    std::string ModemModel;
    std::string Operator;
    std::string CellMonitor;
    std::string Iccid;
    std::string Carrier;
    int16_t Rssi;
    int16_t Rsrp;
    int16_t Rsrq;
    uint16_t Channel;
    uint16_t Cell;
    uint8_t CeModeLevel;
    uint16_t OperatingMode;
    uint8_t MeterMode;
    uint32_t ReadInterval;
    uint8_t MeterDials;
    std::string MeterSerial;  // 16 characters, as the table holds it
};

// Lays out one endpoint's values as a key table. Several fields feed more than one key: the
// reading is also the pulse input's reading, the signal strength is also part of the carrier
// information, and the dial count is in both the meter table and the pulse input. Setting them
// once in the struct keeps those keys in agreement, whereas SetKey on the finished table changes
// only the key it names.
PelagonKeyTable EndpointKeys(const EndpointValues& v) {
    using NC = NetworkCarrierInformationSubKey;
    using PI = Model::PulseInputConfigurationSubKey;
    // These three make the first firmware group. The second group, 2.3.16, is fixed and so the
    // same for both endpoints.
    const auto [major, minor, revision] = v.Arm;
    std::string meterSerial = v.MeterSerial;
    // Pads a short serial with spaces and cuts a long one, so the field is 16 bytes and the byte
    // after it keeps its place.
    meterSerial.resize(16, ' ');
    return {
        {Core::ProductCode.Value(), U32(v.ProductCode)},
        {Core::DeviceID.Value(), U32(v.SerialNumber)},
        {Core::CurrentMeterReading.Value(), U32(v.Reading)},
        {Core::CalendarTime.Value(), U32(v.Clock)},
        {Core::DeviceStatus.Value(), U16(v.Status)},
        {Core::DeviceTemperature.Value(), I16(v.Temperature)},
        {Core::DeviceUpTime.Value(), U32(v.UpTime)},
        {Core::FirmwareVersion.Value(), Versions({{major, minor, revision}, {2, 3, 16}})},
        {Core::FirmwareVersionString.Value(), Text(v.FirmwareText)},
        {Core::HardwareVersion.Value(), HardwareVersion(v.HardwarePart, v.HardwareDash, v.HardwareRevision)},
        {Core::HardwareVersionString.Value(), Text(v.HardwareText)},
        {Extended::ModemAccessPointName.Value(), Text(v.Apn)},
        {Extended::ModemCellNetworkMonitor.Value(), Cached(static_cast<int32_t>(v.UpTime - 240), v.CellMonitor)},
        {Extended::ModemIMEI.Value(), Cached(static_cast<int32_t>(v.UpTime - 3600), v.Imei)},
        {Extended::ModemManufacturer.Value(), Cached(static_cast<int32_t>(v.UpTime - 3600), v.Manufacturer)},
        {Extended::ModemModel.Value(), Cached(static_cast<int32_t>(v.UpTime - 3600), v.ModemModel)},
        {Extended::ModemOperatorSelection.Value(), Cached(static_cast<int32_t>(v.UpTime - 240), v.Operator)},
        {Extended::ModemSIMICCID.Value(), Cached(static_cast<int32_t>(v.UpTime - 3600), v.Iccid)},
        {Extended::NetworkCarrierInformation.Value(), SubKeys([&](PelagonSubKeyValueBuilder& s) {
             // The same age as the cell monitor, operator and signal strength values, 240 before
             // the up time, so these network values look as if they were fetched together. The
             // modem's identity values are older, at 3600.
             s.Add(Model::NetworkCarrierInformationSubKey::CacheTime, static_cast<int32_t>(v.UpTime - 240));
             s.Add(NC::Name, v.Carrier);
             s.Add(NC::Technology, uint8_t{8});  // LTE-M
             s.Add(NC::RSSI, v.Rssi);
             s.Add(NC::LTERSRP, v.Rsrp);
             s.Add(NC::LTERSRQ, v.Rsrq);
             s.Add(NC::ChannelNumber, v.Channel);
             s.Add(NC::PhysicalCellID, v.Cell);
             s.Add(NC::CEModeLevel, v.CeModeLevel);
             s.Add(NC::PLMN, "310410");
         })},
        {Extended::NetworkSignalStrength.Value(),
         Written([&](IO::StreamBase& s) { s.WriteInt32(static_cast<int32_t>(v.UpTime - 240)).WriteInt16(v.Rssi); })},
        {Core::OperatingMode.Value(), U16(v.OperatingMode)},
        {Extended::MeterIdTable.Value(), Written([&](IO::StreamBase& s) {
             // The whole value is 21 bytes: two for the leading number, one for the dials, one
             // fixed byte, 16 for the serial and one last byte.
             s.WriteInt16(0).WriteByte(v.MeterDials).WriteByte(10);
             // Written as raw bytes because a string write would add a NUL and push the last byte
             // out of place.
             s.Write(std::vector<uint8_t>(meterSerial.begin(), meterSerial.end()));
             s.WriteByte(1);
         })},
        {Extended::MeterMode.Value(), U8(v.MeterMode)},
        {Local::PulseInputConfiguration.Value(), SubKeys([&](PelagonSubKeyValueBuilder& s) {
             s.Add(PI::ChannelID, uint8_t{0});
             s.Add(PI::MeterReading, v.Reading);
             s.Add(PI::DialCount, v.MeterDials);
             s.Add(PI::MinimumWidth, uint16_t{10});
             s.Add(PI::MaximumWidth, uint16_t{100});
             s.Add(PI::LastWidthCaptured, uint32_t{32});
             s.Add(PI::CutCableTamperDetect, uint8_t{0});
         })},
        {Extended::MeterReadInterval.Value(), U32(v.ReadInterval)},
    };
}

// The force read: the endpoint reads its meter, then answers with the reading
// and the acknowledgement in one packet.
void AnswerForceRead(SimulatedPelagonDevice& device, const PelagonKeyTable& keys) {
    // The reading comes from the table handed in, so a reading changed with SetKey beforehand is
    // the one answered. Should the key have several rows, the first is used.
    const auto reading = std::find_if(keys.begin(), keys.end(),
                                      [](const auto& row) { return row.first == Core::CurrentMeterReading.Value(); });
    // A table without a reading gets no handler here, and the call ends without an error.
    if (reading == keys.end()) return;
    device.SetHandler(Extended::ForceMeterRead.Value(),
                      [value = reading->second](const PelagonParameter&, Reply& reply) {
                          // The stored bytes are added unchanged, already in little-endian order.
                          // They are the handler's own copy, so the answer stays the same on each
                          // force read, whatever happens to the table later.
                          reply.Packet.Parameters.Add(Core::CurrentMeterReading, value);
                          // Code 0, in the same reply as the reading, so the caller does not have
                          // to wait for a second packet.
                          reply.KeyAcknowledges.emplace_back(Extended::ForceMeterRead.Value(), 0);
                      });
}

}  // namespace

// Returns the meter's rows in a fixed order, with several rows for a key that covers more than one
// channel or alarm. Because of those repeats the table is a list and not a map, and a lookup by
// key finds only the first row. Each call builds a fresh table, so a test can change its own
// without affecting another.
PelagonKeyTable KavloG2MeterKeys() {
    using QP = Model::QuorinProcessVariablesSubKey;
    using M = MbusReportSubKey;
    return {
        {Core::ProductCode.Value(), U32(0x0700)},
        {Core::DeviceID.Value(), U32(23051877)},
        {Core::MeterIDStringPrimary.Value(), Text("K23051877")},
        {Core::ThreeWireConfiguration.Value(), ThreeWireChannel(0, 1, 0x00000015, 6, -2, 4)},
        {Core::ThreeWireConfiguration.Value(), ThreeWireChannel(1, 2, 0x00000001, 8, -3, 2)},
        {Extended::QuorinFunctionalType.Value(), U16(0x8001)},  // pressure sensor, dual encoder output
        {Local::QuorinProcessVariables.Value(), SubKeys([](PelagonSubKeyValueBuilder& s) {
             s.Add(QP::ChannelID, uint8_t{0});
             s.Add(QP::LegallyRelevantLockState, uint8_t{1});
             s.Add(QP::LegallyRelevantLatchState, uint8_t{1});  // MID
             s.Add(QP::LegallyRelevantRuntimeEventCounter, uint16_t{7});
             // Nominal and runtime CRC are equal in both pairs, so a comparison finds no
             // difference. Change one side of a pair to play a meter whose check fails.
             s.Add(QP::LegallyRelevantNominal32bitCrcApplication, uint32_t{0x5A3C96E1});
             s.Add(QP::LegallyRelevantRuntime32bitCrcApplication, uint32_t{0x5A3C96E1});
             s.Add(QP::LegallyRelevantNominal32bitCrcStatic, uint32_t{0x1F2E3D4C});
             s.Add(QP::LegallyRelevantRuntime32bitCrcStatic, uint32_t{0x1F2E3D4C});
         })},
        {Core::MeterAttributes.Value(), SubKeys([](PelagonSubKeyValueBuilder& s) {
             s.Add(MeterAttributesSubKey::Type, uint16_t{1});
             s.Add(MeterAttributesSubKey::NominalSize, uint16_t{4});  // 5/8"
         })},
        {Core::FlowRate.Value(), SubKeys([](PelagonSubKeyValueBuilder& s) {
             s.Add(FlowRateSubKey::ChannelID, uint8_t{0});
             s.Add(FlowRateSubKey::ValueFloat32.Value(), F32(3.75f));
             s.Add(FlowRateSubKey::Unit, uint16_t{10});  // gallons per minute
         })},
        {Extended::SecurityLockedKeys.Value(), Written([](IO::StreamBase& s) {
             // The value is a bare list of 16-bit key numbers, two here, with no count in front.
             s.WriteUInt16(Core::MeterIDStringPrimary.Value()).WriteUInt16(Core::ThreeWireConfiguration.Value());
         })},
        {Core::Pressure.Value(), SubKeys([](PelagonSubKeyValueBuilder& s) {
             s.Add(PressureSubKey::ChannelID, uint8_t{0});
             s.Add(PressureSubKey::ValueFloat32.Value(), F32(4.25f));
             s.Add(PressureSubKey::Unit, uint16_t{0});  // bar
         })},
        // Alarms 0 to 9: empty pipe, temperature, end of life, no usage, reverse
        // flow, suspected leak, program alert, measurement error, pressure, max flow.
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(0, true, 60, 0)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(1, true, 300, 900)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(2, true, 0, 0)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(3, true, 86400, 0)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(4, true, 120, 3600)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(5, true, 3600, 0)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(6, false, 0, 600)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(7, true, 30, 7200)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(8, true, 180, 1800)},
        {Extended::AlarmDriverConfiguration.Value(), AlarmConfiguration(9, false, 10, 300)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(0, true, 0, 0, 0, 0)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(1, true, 0, 0, 0, 2)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(2, true, 0, 0, 0, 0)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(3, true, 1, 5400, 0, 0)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(4, true, 3, 0, 4, 1)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(5, true, 2, 0, 11, 0)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(6, false, 0, 0, 0, 0)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(7, true, 0, 0, 0, 0)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(8, true, 0, 0, 1, 1)},
        {Extended::AlarmDriverStatus.Value(), AlarmStatus(9, false, 0, 0, 0, 0)},
        {Core::FlowTotalizer.Value(), Totalizer(1, 48.27, "0000048.27", 4, -2, 4)},     // reverse
        {Core::FlowTotalizer.Value(), Totalizer(2, 12345.67, "0012345.67", 4, -2, 4)},  // net
        {Core::Temperature.Value(), TemperatureChannel(0, 14.5f)},                      // fluid
        {Core::Temperature.Value(), TemperatureChannel(1, 21.25f)},                     // ambient
        {Core::LowTemperatureAlarmLimit.Value(), UnitAndValue(0, 2.0f)},
        {Core::HighTemperatureAlarmLimit.Value(), UnitAndValue(0, 45.5f)},
        {Core::LowPressureAlarmLimit.Value(), UnitAndValue(0, 1.5f)},
        {Core::HighPressureAlarmLimit.Value(), UnitAndValue(0, 10.0f)},
        {Core::CalendarTime.Value(), U32(May13At162005)},
        {Extended::DisplayActiveAlarmIcons.Value(), U32(0x00000012)},  // device alarm, leak
        {Core::OperatingMode.Value(), U16(9)},                         // active
        {Extended::AnalogOutputScalingMaximumMeasurement.Value(), Written([](IO::StreamBase& s) {
             // Six bytes: the channel as 16 bits, then the value as a float.
             s.WriteUInt16(0).WriteSingle(25.0f);  // channel 0 at full scale: 25 gallons per minute
         })},
        {Extended::PulseOutputConfiguration.Value(), PulseOutput(0, 2, 1.0f, 1234567, 12345.0)},
        {Extended::PulseOutputConfiguration.Value(), PulseOutput(1, 5, 0.02f, 61728350, 12345.67)},
        {Core::HardwareVersion.Value(), HardwareVersion(40512, 3, 2)},
        {Core::HardwareVersionString.Value(), Text("KG2.40512-003.2")},
        {Core::FirmwareVersion.Value(), Versions({{3, 4, 210}, {1, 2, 7}})},
        {Core::FirmwareVersionString.Value(), Text("3.4.210")},
        {Extended::MbusReport.Value(), SubKeys([](PelagonSubKeyValueBuilder& s) {
             s.Add(M::LinkType, uint8_t{1});  // 868.95 MHz radio
             s.Add(M::MbusVer, uint8_t{4});
             s.Add(M::LinkState, uint8_t{1});
         })},
    };
}

Bytes KavloG2MeterScreens() {
    // Total consumption, forward total, rate of flow, pressure, temperature,
    // alarm and mode, firmware version, event counter (shown in MID mode).
    Bytes screens{5, 25, 8, 9, 10, 11, 14, 27};
    // Eight screens are in use and the other 24 places are filled with 0xFF. The length of 32 is
    // also given to SetTable in PlayKavloG2Meter, so the two must change together.
    screens.resize(32, 0xFF);
    return screens;
}

// The modem figures appear twice, as numbers and inside the cell monitor text: channel 5110, RSRP
// -95, RSRQ -11 and RSSI -71. The firmware and hardware texts likewise repeat their numeric
// versions. Nothing links these, so change both sides. The reading, 452301, is also the one in the
// default activation lines.
PelagonKeyTable TeskarEndpointKeys() {
    // Designated initializers must follow the order in which EndpointValues declares its fields,
    // so a new field has to take the same place in both. Temperature is in tenths: 215 is 21.5
    // degrees.
    return EndpointKeys({
        .ProductCode = 0x0600,
        .SerialNumber = 41000123,
        .Reading = 452301,
        .Clock = May14At0930,
        .Status = 0x0010,  // low battery
        .Temperature = 215,
        .UpTime = 1234567,
        .Arm = {1, 12, 1305},
        .FirmwareText = "1.12.1305",
        .HardwarePart = 34068,
        .HardwareDash = 1,
        .HardwareRevision = 3,
        .HardwareText = "CEL.34068-001.3",
        .Apn = "m2m.teskar.us",
        .Imei = "354616090123456",
        .Manufacturer = "Telit",
        .ModemModel = "ME910C1-NA",
        .Operator = "+COPS: 0,0,\"AT&T\",8",
        .CellMonitor =
            "#RFSTS: \"310 410\",5110,-95,-11,2B0D,-71,FF,,64,19,0,0A2B3C4,310410123456789,,3,12,\"AT&T\"\r\n"
            "+RSRP: 215,5110,0,-95.00",
        .Iccid = "89014103211118510720",
        .Carrier = "AT&T",
        .Rssi = -71,
        .Rsrp = -95,
        .Rsrq = -11,
        .Channel = 5110,
        .Cell = 301,
        .CeModeLevel = 1,
        .OperatingMode = 2,  // wake on consumption
        .MeterMode = 1,      // pulse register
        .ReadInterval = 3600,
        .MeterDials = 6,
        .MeterSerial = "0000000087654321",
    });
}

PelagonKeyTable TeskarValveEndpointKeys() {
    using S = PelagonCoreKey;
    // The common rows come from the same layout as the other endpoint's, and the valve's own rows
    // are appended afterwards. The table is therefore not const.
    auto keys = EndpointKeys({
        .ProductCode = 0x0602,
        .SerialNumber = 41000456,
        .Reading = 128764,
        .Clock = May14At094512,
        .Status = 0x0000,
        .Temperature = 187,
        .UpTime = 98765,
        .Arm = {1, 11, 1200},
        .FirmwareText = "1.11.1200",
        .HardwarePart = 48110,
        .HardwareDash = 1,
        .HardwareRevision = 2,
        .HardwareText = "CEL.48110-001.2",
        .Apn = "",  // automatic
        .Imei = "354616090654321",
        .Manufacturer = "Telit",
        .ModemModel = "ME910C1-WW",
        .Operator = "+COPS: 0,0,\"Verizon Wireless\",7",
        .CellMonitor =
            "#RFSTS: \"311 480\",5230,-88,-9,1A2F,-65,FF,,64,19,0,0B3C4D5,311480987654321,,3,13,\"Verizon\"\r\n"
            "+RSRP: 302,5230,0,-88.00",
        .Iccid = "89148000004455667788",
        .Carrier = "Verizon",
        .Rssi = -65,
        .Rsrp = -88,
        .Rsrq = -9,
        .Channel = 5230,
        .Cell = 412,
        .CeModeLevel = 2,
        .OperatingMode = 9,  // active
        .MeterMode = 0,      // three-wire encoder
        .ReadInterval = 900,
        .MeterDials = 8,
        .MeterSerial = "0000000011223344",
    });
    // The valve's report is nested in one value, and its sub-keys carry the numbers of the core
    // keys. DeviceID in here is the valve's own, 48110789, and does not replace the endpoint's
    // 41000456, which has its own row in the table.
    keys.emplace_back(Extended::ValveReportedParameters.Value(), SubKeys([](PelagonSubKeyValueBuilder& s) {
                          s.Add(S::DeviceID, uint32_t{48110789});
                          // Version 1.4.22 in the same four-byte layout as a group of the
                          // endpoint's firmware version.
                          s.Add(S::FirmwareVersion.Value(),
                                ValueWriter([](IO::StreamBase& st) { st.WriteByte(1).WriteByte(4).WriteUInt16(22); }));
                          s.Add(S::ValvePositionPercentage, uint8_t{100});
                          s.Add(S::OperatingMode, uint16_t{9});
                          // Movement errors (under-current and movement).
                          s.Add(S::CustomStatus, uint16_t{0x0012});
                          // Never moved since installed (-1), battery measure 312.
                          s.Add(S::ValveDiagnostics.Value(),
                                ValueWriter([](IO::StreamBase& st) { st.WriteInt32(-1).WriteUInt16(312); }));
                      }));
    // Post-open flow and movement delay.
    keys.emplace_back(Extended::ValveHostStatus.Value(), U16(0x0005));
    return keys;
}

// Leaves the table with exactly one row for the key, whether it had none, one or several. For a
// key with a row per channel or alarm this drops the rest: setting AlarmDriverConfiguration in the
// meter's table turns ten rows into one. To keep the others, edit the rows directly.
void SetKey(PelagonKeyTable& table, uint16_t key, const Bytes& value) {
    const auto first = std::find_if(table.begin(), table.end(), [key](const auto& row) { return row.first == key; });
    if (first == table.end()) {
        // A key not yet in the table goes to the end, and there is nothing to remove.
        table.emplace_back(key, value);
        return;
    }
    // The first row keeps its place, so the order of the other keys does not change.
    first->second = value;
    // The removal starts after the first row, which would otherwise be deleted together with its
    // new value.
    table.erase(std::remove_if(std::next(first), table.end(), [key](const auto& row) { return row.first == key; }),
                table.end());
}

void PlayKavloG2Meter(SimulatedPelagonDevice& device, const PelagonKeyTable& keys) {
    device.Load(keys);
    // The 32 is the length that KavloG2MeterScreens pads its list to.
    device.SetTable(5, 1, 32, 1, KavloG2MeterScreens());
    device.AnswerAskedSubKeys(Extended::MbusReport.Value());
    AddDataLogHandler(device, KavloG2MeterDataLog());
    // The program packet writes one channel or alarm per entry, and only some of its sub-keys.
    for (const uint16_t key :
         {Extended::AlarmDriverConfiguration.Value(), Core::FlowRate.Value(), Core::ThreeWireConfiguration.Value(),
          Extended::PulseOutputConfiguration.Value(), Core::Temperature.Value(), Core::Pressure.Value()})
        device.MergeSubKeyWrites(key);
    // The meter counts every channel in one unit at one resolution and shows one
    // billing unit: the forward channel's settings, written, are every channel's.
    device.MergeSubKeyWrites(Core::FlowTotalizer.Value(),
                             {FlowTotalizerSubKey::Unit.Value(), FlowTotalizerSubKey::IntegerResolution.Value(),
                              FlowTotalizerSubKey::DisplayBillingBars.Value()});
}

// The same table goes to the device and to the force-read handler, so a normal read and a forced
// one start from the same reading. The scripts use their default lines, which do not depend on the
// table: a test that changes the reading and checks the activation text must script its own lines.
void PlayTeskarEndpoint(SimulatedPelagonDevice& device, const PelagonKeyTable& keys) {
    device.Load(keys);
    AnswerForceRead(device, keys);
    ScriptActivation(device);
    ScriptNetworkSession(device);
}

// Takes the same steps as the plain endpoint. What makes it a valve endpoint is the table passed
// in, with its product code and the two valve rows.
void PlayTeskarValveEndpoint(SimulatedPelagonDevice& device, const PelagonKeyTable& keys) {
    device.Load(keys);
    AnswerForceRead(device, keys);
    ScriptActivation(device);
    ScriptNetworkSession(device);
}

}  // namespace Varnok::Testing
