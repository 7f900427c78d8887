#pragma once
// Who the endpoint is and what it runs: firmware and boot loader versions,
// serial number, clock.
#include <cstdint>
#include <memory>

#include "core/DateTime.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"
#include "endpoint/zel/model/BootLoaderFirmwareVersionModel.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class FirmwareVersionCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetFirmwareVersionCommand = 0x01;

    explicit FirmwareVersionCommand(IRawCommunications& comLayer,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    Model::FirmwareVersion Get();
};

class BootLoaderFirmwareVersionCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetBootLoaderFirmwareVersionCommand = 0x70;

    explicit BootLoaderFirmwareVersionCommand(IRawCommunications& comLayer,
                                              Services::IClock& clock = Services::SystemClock::Instance());
    Model::BootLoaderFirmwareVersionModel Get();
};

class SerialNumberCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetSerialNumberCommand = 0x05;
    static constexpr uint8_t SetSerialNumberCommand = 0x06;

    explicit SerialNumberCommand(IRawCommunications& comLayer,
                                 Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get(Unit unit = Unit::First);
    SetResponse Set(Unit unit, uint32_t serialNumber);
};

// The endpoint clock, in device time (seconds since 2000-01-01 00:00:00 UTC).
class CurrentTimeCommand : ZelIRCommand {
public:
    static constexpr int32_t GetCurrentTimeCommand = 0x03;
    static constexpr int32_t SetCurrentTimeCommand = 0x04;

    explicit CurrentTimeCommand(IRawCommunications& comLayer,
                                Services::IClock& clock = Services::SystemClock::Instance());
    // UTC.
    DateTime Get();
    // A time before the device epoch fails ("time") before anything is sent.
    SetResponse Set(const DateTime& time);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
