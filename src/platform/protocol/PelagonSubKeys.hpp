/*
 * Names the sub-key numbers that may appear inside each structured value, one class per parent
 * key, and adds the enums for radio connection kinds and for update and download states. Each set
 * of numbers is a list macro that applies X to the class, a field name and its number. The list is
 * used twice, by PELAGON_KEY_CLASS inside the class and by PELAGON_KEY_MEMBERS after it, so both
 * work from the same rows. A number has meaning only together with its parent key, so code has to
 * pick the class by the parent before it interprets a sub-key.
 */
#pragma once
// The sub-key classes: the fields inside the structured value of one parent
// key (u8 sub-key, u8 length, value; any subset in any order).
#include <cstdint>

#include "core/EnumNames.hpp"
#include "platform/protocol/PelagonKey.hpp"

namespace Varnok::Pelagon {

// clang-format off
#define PELAGON_MBUS_REPORT_SUB_KEYS(X, C) \
    X(C, LinkType, 0x01) \
    X(C, MbusVer, 0x07) \
    X(C, LinkState, 0x08) \
    X(C, ReadHours, 0x11) \
    X(C, SpiFlashId, 0x12) \
    X(C, S2lpVer, 0x13) \
    X(C, ReadRcvr, 0x14) \
    X(C, ReadS2lpRegs, 0x15) \
    X(C, EncryptionCtl, 0x23) \
    X(C, TestS2lpIO, 0x24)
// Parent key: MbusReport 0x0312.
class MbusReportSubKey : public PelagonKey {
    // The list is passed by name, so a new sub-key needs only one more X row. Every row but the
    // last ends in a backslash; a row appended at the end needs one added to the row before it.
    // Numbers have to stay within 0xFF, because the sub-key builders refuse larger ones.
    PELAGON_KEY_CLASS(MbusReportSubKey, PELAGON_MBUS_REPORT_SUB_KEYS)
};
// Class and list have to be the same pair as in the class body above, and the line has to come
// after the class, whose type is complete only from its closing brace on.
PELAGON_KEY_MEMBERS(MbusReportSubKey, PELAGON_MBUS_REPORT_SUB_KEYS)

#define PELAGON_FIRMWARE_UPDATE_START_SUB_KEYS(X, C) \
    X(C, Password, 0x01) \
    X(C, ProductID, 0x02) \
    X(C, ImageLength, 0x03) \
    X(C, ImageFormat, 0x04) \
    X(C, FirmwareVersion, 0x05) \
    X(C, FirmwareVersionString, 0x06) \
    X(C, ImageCRC16, 0x07) \
    X(C, ImageCRC32, 0x08) \
    X(C, ImageMD5Hash, 0x09)
// Parent key: FirmwareUpdateStart 0xF0.
class FirmwareUpdateStartSubKey : public PelagonKey {
    // Nothing in this list marks a field as secret. Password is masked in logs because the table
    // in PelagonPacketBuilder.cpp names it, and another field holding a secret would need its own
    // row there.
    PELAGON_KEY_CLASS(FirmwareUpdateStartSubKey, PELAGON_FIRMWARE_UPDATE_START_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(FirmwareUpdateStartSubKey, PELAGON_FIRMWARE_UPDATE_START_SUB_KEYS)

#define PELAGON_FLOW_TOTALIZER_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, ValueFloat32, 0x02) \
    X(C, ValueFloat64, 0x03) \
    X(C, ValueInteger32, 0x04) \
    X(C, ValueInteger64, 0x05) \
    X(C, ValueString, 0x06) \
    X(C, Unit, 0x07) \
    X(C, IntegerResolution, 0x08) \
    X(C, DisplayDecimals, 0x09) \
    X(C, OverflowCount, 0x0A) \
    X(C, DisplayDecimalCharacter, 0x0B) \
    X(C, DisplayBillingBars, 0x0C) \
    X(C, ResetTotalizerValue, 0x0D)
// Parent key: FlowTotalizer 0x30.
class FlowTotalizerSubKey : public PelagonKey {
    // Numbers 0x01 to 0x09 carry the same names as in FlowRateSubKey; those from 0x0A on exist
    // only for the totalizer.
    PELAGON_KEY_CLASS(FlowTotalizerSubKey, PELAGON_FLOW_TOTALIZER_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(FlowTotalizerSubKey, PELAGON_FLOW_TOTALIZER_SUB_KEYS)

#define PELAGON_FLOW_RATE_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, ValueFloat32, 0x02) \
    X(C, ValueFloat64, 0x03) \
    X(C, ValueInteger32, 0x04) \
    X(C, ValueInteger64, 0x05) \
    X(C, ValueString, 0x06) \
    X(C, Unit, 0x07) \
    X(C, IntegerResolution, 0x08) \
    X(C, DisplayDecimals, 0x09)
// Parent key: FlowRate 0x31.
class FlowRateSubKey : public PelagonKey {
    // The rows repeat the first nine of the totalizer list but are kept separately, so a change to
    // one list does not reach the other.
    PELAGON_KEY_CLASS(FlowRateSubKey, PELAGON_FLOW_RATE_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(FlowRateSubKey, PELAGON_FLOW_RATE_SUB_KEYS)

#define PELAGON_TEMPERATURE_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, ValueFloat32, 0x02) \
    X(C, ValueFloat64, 0x03) \
    X(C, ValueInteger16, 0x04) \
    X(C, Unit, 0x07) \
    X(C, IntegerResolution, 0x08) \
    X(C, FinalOffsetFloat32, 0x09) \
    X(C, FinalOffsetFloat64, 0x0A)
// Parent key: Temperature 0x38.
class TemperatureSubKey : public PelagonKey {
    // The layout differs from the flow classes although some names agree. 0x04 is ValueInteger16
    // here and ValueInteger32 there, and 0x09 is FinalOffsetFloat32 here but DisplayDecimals
    // there. Numbers 0x05 and 0x06 are not assigned.
    PELAGON_KEY_CLASS(TemperatureSubKey, PELAGON_TEMPERATURE_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(TemperatureSubKey, PELAGON_TEMPERATURE_SUB_KEYS)

#define PELAGON_PRESSURE_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, ValueFloat32, 0x02) \
    X(C, ValueFloat64, 0x03) \
    X(C, ValueInteger16, 0x04) \
    X(C, Unit, 0x07) \
    X(C, IntegerResolution, 0x08) \
    X(C, FinalOffsetFloat32, 0x09) \
    X(C, FinalOffsetFloat64, 0x0A) \
    X(C, ErasePlotData, 0x0B)
// Parent key: Pressure 0x39.
class PressureSubKey : public PelagonKey {
    // Matches TemperatureSubKey up to 0x0A and adds ErasePlotData. The two lists are independent,
    // so a shared field has to be changed in both.
    PELAGON_KEY_CLASS(PressureSubKey, PELAGON_PRESSURE_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(PressureSubKey, PELAGON_PRESSURE_SUB_KEYS)

#define PELAGON_METER_ATTRIBUTES_SUB_KEYS(X, C) \
    X(C, Type, 0x01) \
    X(C, NominalSize, 0x02)
// Parent key: MeterAttributes 0x3C.
class MeterAttributesSubKey : public PelagonKey {
    PELAGON_KEY_CLASS(MeterAttributesSubKey, PELAGON_METER_ATTRIBUTES_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(MeterAttributesSubKey, PELAGON_METER_ATTRIBUTES_SUB_KEYS)

#define PELAGON_THREE_WIRE_CONFIGURATION_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, Protocol, 0x02) \
    X(C, SensusFieldMask, 0x03) \
    X(C, DialCount, 0x04) \
    X(C, Resolution, 0x05) \
    X(C, Unit, 0x06) \
    X(C, TemperatureFormat, 0x07)
// Parent key: ThreeWireConfiguration 0x43.
class ThreeWireConfigurationSubKey : public PelagonKey {
    // Unit is 0x06 here but 0x07 in the flow, temperature and pressure classes, and 0x07 here is
    // TemperatureFormat. Using Unit from one of those classes would therefore address a different
    // field.
    PELAGON_KEY_CLASS(ThreeWireConfigurationSubKey, PELAGON_THREE_WIRE_CONFIGURATION_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(ThreeWireConfigurationSubKey, PELAGON_THREE_WIRE_CONFIGURATION_SUB_KEYS)

#define PELAGON_PULSE_OUTPUT_CONFIGURATION_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, OutputFunctionalType, 0x02) \
    X(C, PulseWidthOnTime, 0x03) \
    X(C, PulseWidthOffTime, 0x04) \
    X(C, PulseWeight, 0x05) \
    X(C, FullScaleFrequency, 0x06) \
    X(C, NumberOfPulsesTransmitted, 0x07) \
    X(C, NumberOfPulsesRemaining, 0x08) \
    X(C, PulseTotalizer, 0x09) \
    X(C, ResetPulseTotalizerCommand, 0x0A)
// Parent key: PulseOutputConfiguration 0x0045.
class PulseOutputConfigurationSubKey : public PelagonKey {
    // The channel is a field inside the value, not part of the parent key. If a packet carries one
    // entry per channel, PelagonParameterList::operator[] returns null for the repeated key, and
    // the caller has to walk the list instead.
    PELAGON_KEY_CLASS(PulseOutputConfigurationSubKey, PELAGON_PULSE_OUTPUT_CONFIGURATION_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(PulseOutputConfigurationSubKey, PELAGON_PULSE_OUTPUT_CONFIGURATION_SUB_KEYS)

#define PELAGON_ALARM_DRIVER_CONFIGURATION_SUB_KEYS(X, C) \
    X(C, AlarmIndex, 0x01) \
    X(C, Configuration, 0x02) \
    X(C, DebounceDuration, 0x03) \
    X(C, ClearDuration, 0x04)
// Parent key: AlarmDriverConfiguration 0x1A05.
class AlarmDriverConfigurationSubKey : public PelagonKey {
    // Only 0x01 and 0x02 agree with AlarmDriverStatusSubKey. 0x03 is DebounceDuration here and
    // State there, and 0x04 is ClearDuration here and DebounceCounter there.
    PELAGON_KEY_CLASS(AlarmDriverConfigurationSubKey, PELAGON_ALARM_DRIVER_CONFIGURATION_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(AlarmDriverConfigurationSubKey, PELAGON_ALARM_DRIVER_CONFIGURATION_SUB_KEYS)

#define PELAGON_ALARM_DRIVER_STATUS_SUB_KEYS(X, C) \
    X(C, AlarmIndex, 0x01) \
    X(C, Configuration, 0x02) \
    X(C, State, 0x03) \
    X(C, DebounceCounter, 0x04) \
    X(C, ActiveCounter, 0x05) \
    X(C, ClearCounter, 0x06)
// Parent key: AlarmDriverStatus 0x1A04.
class AlarmDriverStatusSubKey : public PelagonKey {
    // Belongs to parent 0x1A04, one below the configuration key 0x1A05, so the two are easy to
    // swap; from 0x03 on their sub-keys name different fields.
    PELAGON_KEY_CLASS(AlarmDriverStatusSubKey, PELAGON_ALARM_DRIVER_STATUS_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(AlarmDriverStatusSubKey, PELAGON_ALARM_DRIVER_STATUS_SUB_KEYS)

#define PELAGON_NETWORK_CARRIER_INFORMATION_SUB_KEYS(X, C) \
    X(C, Name, 0x01) \
    X(C, Technology, 0x02) \
    X(C, RSSI, 0x03) \
    X(C, LTERSRP, 0x04) \
    X(C, LTERSRQ, 0x05) \
    X(C, ChannelNumber, 0x06) \
    X(C, PhysicalCellID, 0x07) \
    X(C, CEModeLevel, 0x08) \
    X(C, PLMN, 0x09)
// Parent key: NetworkCarrierInformation 0x0130.
class NetworkCarrierInformationSubKey : public PelagonKey {
    // Each value has a single length byte, so a Name can take at most 255 bytes. A Name of 10
    // bytes occupies 12 in the parent's value, counting its sub-key and length bytes.
    PELAGON_KEY_CLASS(NetworkCarrierInformationSubKey, PELAGON_NETWORK_CARRIER_INFORMATION_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(NetworkCarrierInformationSubKey, PELAGON_NETWORK_CARRIER_INFORMATION_SUB_KEYS)

#define PELAGON_NETWORK_COMMUNICATION_NEXT_SCHEDULED_ATTEMPT_SUB_KEYS(X, C) \
    X(C, NextScheduledTime, 0x00) \
    X(C, TableID, 0x01)
// Parent key: NetworkCommunicationNextScheduledAttempt 0x0132.
class NetworkCommunicationNextScheduledAttemptSubKey : public PelagonKey {
    // Numbering starts at 0x00, so zero is a real field here and cannot stand for "no sub-key".
    PELAGON_KEY_CLASS(NetworkCommunicationNextScheduledAttemptSubKey, PELAGON_NETWORK_COMMUNICATION_NEXT_SCHEDULED_ATTEMPT_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(NetworkCommunicationNextScheduledAttemptSubKey, PELAGON_NETWORK_COMMUNICATION_NEXT_SCHEDULED_ATTEMPT_SUB_KEYS)

#define PELAGON_QUORIN_ACTION_COMMAND_SUB_KEYS(X, C) \
    X(C, NullCommand, 0x00) \
    X(C, EnableClockOutput, 0x01) \
    X(C, ForceReset, 0x02) \
    X(C, EraseNVM, 0x03) \
    X(C, MIDLockUnlock, 0x04) \
    X(C, Start_ASIC_PTRIG_Sweep, 0x05) \
    X(C, ClearTotalizer, 0x06) \
    X(C, SwitchCoreRegulation, 0x07) \
    X(C, Start_ASIC_Stage2_Sweep, 0x08) \
    X(C, ClearAlarmStatus, 0x09) \
    X(C, ClearDianosticCounters, 0x0A) \
    X(C, ProfileCompression, 0x0B) \
    X(C, DisplayTargetScreen, 0x0C) \
    X(C, DisplayNextScreen, 0x0D)
// Parent key: QuorinActionCommand 0x0F02.
class QuorinActionCommandSubKey : public PelagonKey {
    // The sub-key selects the action, and its value carries what the action needs. ClearTotalizer
    // and ClearAlarmStatus are listed in the secret table of PelagonPacketBuilder.cpp because
    // their values begin with a confirmation code; an added action that carries one belongs there
    // too.
    PELAGON_KEY_CLASS(QuorinActionCommandSubKey, PELAGON_QUORIN_ACTION_COMMAND_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(QuorinActionCommandSubKey, PELAGON_QUORIN_ACTION_COMMAND_SUB_KEYS)

#define PELAGON_VALVE_HOST_COMMAND_STATUS_SUB_KEYS(X, C) \
    X(C, State, 0x00) \
    X(C, IssuedTime, 0x01) \
    X(C, StateTime, 0x02) \
    X(C, PacketID, 0x03) \
    X(C, ExpireTime, 0x04)
// Parent key: ValveHostCommandStatus 0x070D.
class ValveHostCommandStatusSubKey : public PelagonKey {
    // Describes the status key only. The sub-key 0xD7 in the secret table belongs to
    // ValveHostCommand, a different parent, and has no constant here. State is 0x00, so zero is
    // again a valid sub-key.
    PELAGON_KEY_CLASS(ValveHostCommandStatusSubKey, PELAGON_VALVE_HOST_COMMAND_STATUS_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(ValveHostCommandStatusSubKey, PELAGON_VALVE_HOST_COMMAND_STATUS_SUB_KEYS)

#define PELAGON_RADIO_RECEIVER_SUBKEYS(X, C) \
    X(C, Identifier, 0x01) \
    X(C, MAC, 0x02) \
    X(C, HardwareVersion, 0x03) \
    X(C, FirmwareVersion, 0x04) \
    X(C, Frequency, 0x05) \
    X(C, ConectionType, 0x06) \
    X(C, ProductCode, 0x07) \
    X(C, TechType, 0x08)
// Parent key: RadioReceiver 0x4002.
class RadioReceiverSubkey : public PelagonKey {
    // The class is spelled Subkey and its list SUBKEYS, unlike the other classes, so a search for
    // SubKey with a capital K does not find it.
    PELAGON_KEY_CLASS(RadioReceiverSubkey, PELAGON_RADIO_RECEIVER_SUBKEYS)

public:
    // Unspecified (0) and Unknown (65535) are separate values, and code that tests for an unset
    // kind has to decide about both. 65535 is the largest number a std::uint16_t holds, which
    // leaves 12 to 65534 free for new kinds.
    VARNOK_CLASS_ENUM(RadioConnectionTypes, std::uint16_t,
        Unspecified = 0, Internal = 1, External = 2, SerialUart = 3, USB = 4, DB9 = 5, Network = 6,
        WiFi = 7, LAN = 8, Wired = 9, OnBoard = 10, Module = 11, Unknown = 65535);
};
PELAGON_KEY_MEMBERS(RadioReceiverSubkey, PELAGON_RADIO_RECEIVER_SUBKEYS)

// clang-format on

VARNOK_ENUM(UpdateTypes, std::uint16_t,
    NotSet = 0,
    RadioBoardFirmware = 1,
    ModemFirmware = 2,
    SoftwarePackage = 3,
    SystemImage = 16,
    Other = 65535);

// The numbers do not rise with progress: PreviousFileNotFound (33) is above Installed (32), and
// InstallSuccessful (80) is above both failure results 48 and 64. Compare with the named values,
// not with < or >. Installed and InstallSuccessful are distinct, so a test for one does not match
// the other.
VARNOK_ENUM(UpdatedState, std::uint16_t,
    NotAttempted = 0,
    InstallStarted = 1,
    InstallFailed = 16,
    Installed = 32,
    PreviousFileNotFound = 33,
    InstallFailedPrevReinstalledFailed = 48,
    InstallFailedPrevReinstalled = 64,
    InstallSuccessful = 80,
    Unknown = 65535);

// Shares numbers with UpdatedState under other meanings: 33 is OldVersion here and
// PreviousFileNotFound there, so a raw number has to be converted to the enum of the field it came
// from. Unlike the two enums above, this one has no 65535 member to stand for an unlisted state.
VARNOK_ENUM(DownloadFileStates, std::uint16_t,
    DownloadPending = 0,
    DownloadInProgress = 1,
    DownloadFailed = 2,
    Downloaded = 3,
    ValidationFailed = 16,
    ValidationPassed = 17,
    InstalledVersion = 32,
    OldVersion = 33,
    DoNotUse = 34);

}  // namespace Varnok::Pelagon
