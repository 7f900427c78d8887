#pragma once
// When and how the endpoint works: transmit slot, profile and scan
// intervals, mobile schedule, operating mode, data profile, cover tamper.
#include <cstdint>
#include <memory>

#include "endpoint/zel/ir/OperatingMode.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"
#include "endpoint/zel/model/MobileScheduleData.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class TransmitTimeSlotCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetTransmitTimeSlotCommand = 0x07;
    static constexpr uint8_t SetTransmitTimeSlotCommand = 0x08;
    // Eight hours less one second.
    static constexpr uint16_t MaxTimeSlotValue = 28799;

    explicit TransmitTimeSlotCommand(IRawCommunications& comLayer,
                                     Services::IClock& clock = Services::SystemClock::Instance());
    uint16_t Get();
    // A slot above MaxTimeSlotValue fails before anything is sent.
    SetResponse Set(uint16_t transmitTimeSlot);
};

// The profile interval in minutes.
class ProfileIntervalCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetProfileIntervalCommand = 0x09;
    static constexpr uint8_t SetProfileIntervalCommand = 0x0A;

    explicit ProfileIntervalCommand(IRawCommunications& comLayer,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
    SetResponse Set(uint8_t interval);
};

// How often the endpoint scans its encoder.
class KPXScanIntervalCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetKPXScanInterval = 0x0B;
    static constexpr uint8_t SetKPXScanInterval = 0x0C;

    explicit KPXScanIntervalCommand(IRawCommunications& comLayer,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    uint16_t Get();
    SetResponse Set(uint16_t interval);
};

class MobileScheduleCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMobileSchedul = 0x0D;
    static constexpr uint8_t SetMobileSchedul = 0x0E;

    explicit MobileScheduleCommand(IRawCommunications& comLayer,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    Model::MobileScheduleData Get();
    SetResponse Set(const Model::MobileScheduleData& data);
};

// Setting SleepMode also serves as a valve's storage mode.
class OperatingModeCommand : ZelIRCommand {
public:
    static constexpr int32_t GetOperatingModeCommand = 0x1B;
    static constexpr int32_t SetOperatingModeCommand = 0x1C;

    explicit OperatingModeCommand(IRawCommunications& comLayer,
                                  Services::IClock& clock = Services::SystemClock::Instance());
    // The mode byte as sent, whether or not it names a mode.
    OperatingMode Get();
    SetResponse Set(OperatingMode mode);
};

class DataProfileModeCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetCommand = 0x8C;
    static constexpr uint8_t SetCommand = 0x8D;

    explicit DataProfileModeCommand(IRawCommunications& coms,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    // Only 1 means enabled.
    bool Get();
    SetResponse Set(bool enabled);
};

class CoverTamperCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetCoverRemovalCommand = 0x59;
    static constexpr uint8_t SetCoverRemovalCommand = 0x5A;

    explicit CoverTamperCommand(IRawCommunications& comLayer,
                                Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
    SetResponse Set(uint8_t PowerByte);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
