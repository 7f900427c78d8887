#include "endpoint/zel/ir/ScheduleCommands.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

TransmitTimeSlotCommand::TransmitTimeSlotCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint16_t TransmitTimeSlotCommand::Get() { return GetUInt16(GetTransmitTimeSlotCommand); }

SetResponse TransmitTimeSlotCommand::Set(uint16_t transmitTimeSlot) {
    if (transmitTimeSlot > MaxTimeSlotValue)
        throw ArgumentOutOfRangeException("transmitTimeSlot", "Time Slot Value is to large. Max is 28799.");
    return SetValue(SetTransmitTimeSlotCommand, UInt16Body(transmitTimeSlot));
}

ProfileIntervalCommand::ProfileIntervalCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t ProfileIntervalCommand::Get() { return GetByte(GetProfileIntervalCommand); }

SetResponse ProfileIntervalCommand::Set(uint8_t interval) {
    return SetValue(SetProfileIntervalCommand, ByteBody(interval));
}

KPXScanIntervalCommand::KPXScanIntervalCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint16_t KPXScanIntervalCommand::Get() { return GetUInt16(GetKPXScanInterval); }

SetResponse KPXScanIntervalCommand::Set(uint16_t interval) {
    return SetValue(SetKPXScanInterval, UInt16Body(interval));
}

MobileScheduleCommand::MobileScheduleCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

Model::MobileScheduleData MobileScheduleCommand::Get() {
    return Model::MobileScheduleData(*Exchange(GetMobileSchedul, 4));
}

SetResponse MobileScheduleCommand::Set(const Model::MobileScheduleData& data) {
    return SetValue(SetMobileSchedul, [&](IO::StreamBase& body) { data.WriteTo(body.BaseStream()); });
}

OperatingModeCommand::OperatingModeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

OperatingMode OperatingModeCommand::Get() { return static_cast<OperatingMode>(GetByte(GetOperatingModeCommand)); }

SetResponse OperatingModeCommand::Set(OperatingMode mode) {
    return SetValue(SetOperatingModeCommand, ByteBody(static_cast<uint8_t>(mode)));
}

DataProfileModeCommand::DataProfileModeCommand(IRawCommunications& coms, Services::IClock& clock)
    : ZelIRCommand(coms, clock) {}

bool DataProfileModeCommand::Get() { return GetByte(GetCommand) == 1; }

SetResponse DataProfileModeCommand::Set(bool enabled) { return SetValue(SetCommand, ByteBody(enabled ? 1 : 0)); }

CoverTamperCommand::CoverTamperCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t CoverTamperCommand::Get() { return GetByte(GetCoverRemovalCommand); }

SetResponse CoverTamperCommand::Set(uint8_t PowerByte) { return SetValue(SetCoverRemovalCommand, ByteBody(PowerByte)); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
