/*
 * Asks the endpoint for its versions, serial number and clock, and writes the last two back. A
 * call passes its message code and body to the ZelIRCommand helpers, which run one exchange and
 * check the reply, and the result is then converted to a record, number or date.
 */
#include "endpoint/zel/ir/IdentityCommands.hpp"

#include <utility>

#include "core/DateTimeExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

FirmwareVersionCommand::FirmwareVersionCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

// The 2 is the least body length accepted: a one-byte reply throws in Exchange, before the record
// reads anything.
Model::FirmwareVersion FirmwareVersionCommand::Get() {
    // Endpoints that leave out the type byte are expected: the record reads it as 0xFF.
    return Model::FirmwareVersion(*Exchange(GetFirmwareVersionCommand, 2));
}

BootLoaderFirmwareVersionCommand::BootLoaderFirmwareVersionCommand(IRawCommunications& comLayer,
                                                                   Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

Model::BootLoaderFirmwareVersionModel BootLoaderFirmwareVersionCommand::Get() {
    return Model::BootLoaderFirmwareVersionModel(*Exchange(GetBootLoaderFirmwareVersionCommand, 3));
}

SerialNumberCommand::SerialNumberCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t SerialNumberCommand::Get(Unit unit) { return GetUInt32(GetSerialNumberCommand, UnitBody(unit)); }

// The unit byte must come before the number. Unit::Second with 0x01020304 goes out as 01 04 03 02
// 01. Capturing by reference works because the body is written before SetValue returns.
SetResponse SerialNumberCommand::Set(Unit unit, uint32_t serialNumber) {
    return SetValue(SetSerialNumberCommand, [&](IO::StreamBase& body) {
        body.WriteByte(static_cast<uint8_t>(unit));
        body.WriteUInt32(serialNumber);
    });
}

CurrentTimeCommand::CurrentTimeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

DateTime CurrentTimeCommand::Get() { return DateTimeExtensions::FromVarnokTime(GetUInt32(GetCurrentTimeCommand)); }

SetResponse CurrentTimeCommand::Set(const DateTime& time) {
    // The clock travels as an unsigned 32-bit count of seconds from StartDateTime, so a time 90
    // seconds after that start is sent as 90.
    const uint32_t seconds = DateTimeExtensions::CalculateSecondsDifference(time, DateTimeExtensions::StartDateTime());
    return SetValue(SetCurrentTimeCommand, [seconds](IO::StreamBase& body) { body.WriteUInt32(seconds); });
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
