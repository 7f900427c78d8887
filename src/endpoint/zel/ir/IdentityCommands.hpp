#pragma once
// Who the endpoint is and what it runs: firmware and boot loader versions,
// serial number, clock.
#include <cstdint>

#include "endpoint/zel/ir/ZelValueCommand.hpp"
#include "endpoint/zel/model/BootLoaderFirmwareVersionModel.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// Endpoints that leave out the type byte are expected: the record reads it as 0xFF.
using FirmwareVersionCommand = ZelValueCommand<0x01, NoMessageType, ZelRecord<Model::FirmwareVersion, 2>>;
using BootLoaderFirmwareVersionCommand =
    ZelValueCommand<0x70, NoMessageType, ZelRecord<Model::BootLoaderFirmwareVersionModel, 3>>;
using SerialNumberCommand = ZelValueCommand<0x05, 0x06, ZelValue<uint32_t>, Unit>;
// The endpoint clock, UTC.
using CurrentTimeCommand = ZelValueCommand<0x03, 0x04, ZelDeviceTime>;

}  // namespace Varnok::Communication::Teskar::Zel::IR
