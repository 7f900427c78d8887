#pragma once
// When and how the endpoint works: transmit slot, profile and scan
// intervals, mobile schedule, operating mode, data profile, cover tamper.
#include <cstdint>

#include "endpoint/zel/ir/OperatingMode.hpp"
#include "endpoint/zel/ir/ZelValueCommand.hpp"
#include "endpoint/zel/model/MobileScheduleData.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class TransmitTimeSlotCommand : public ZelValueCommand<0x07, 0x08, ZelValue<uint16_t>> {
public:
    // Eight hours less one second.
    static constexpr uint16_t MaxTimeSlotValue = 28799;

    using ZelValueCommand::ZelValueCommand;
    // A slot above MaxTimeSlotValue fails before anything is sent.
    SetResponse Set(uint16_t transmitTimeSlot);
};

// The profile interval in minutes.
using ProfileIntervalCommand = ZelValueCommand<0x09, 0x0A, ZelValue<uint8_t>>;
// How often the endpoint scans its encoder.
using KPXScanIntervalCommand = ZelValueCommand<0x0B, 0x0C, ZelValue<uint16_t>>;
using MobileScheduleCommand = ZelValueCommand<0x0D, 0x0E, ZelRecord<Model::MobileScheduleData, 4>>;
// The mode byte as sent, whether or not it names a mode. Setting SleepMode
// also serves as a valve's storage mode.
using OperatingModeCommand = ZelValueCommand<0x1B, 0x1C, ZelValue<OperatingMode>>;
// Only 1 means enabled.
using DataProfileModeCommand = ZelValueCommand<0x8C, 0x8D, ZelValue<bool>>;
using CoverTamperCommand = ZelValueCommand<0x59, 0x5A, ZelValue<uint8_t>>;

}  // namespace Varnok::Communication::Teskar::Zel::IR
