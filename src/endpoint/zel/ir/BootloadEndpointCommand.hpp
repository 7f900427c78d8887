#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "endpoint/zel/ir/ZelExchange.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// Firmware update over infrared: enter the boot loader, then program blocks.
class BootloadEndpointCommand : ZelIRCommand {
public:
    static constexpr int32_t BootloadEnterCommand = 0x90;
    static constexpr int32_t ProgramBlockCommand = 0x93;

    explicit BootloadEndpointCommand(IRawCommunications& comLayer,
                                     Services::IClock& clock = Services::SystemClock::Instance());
    // The password comes with the firmware image; it is kept out of the block log.
    SetResponse Enter(uint16_t fileSize, uint32_t password, uint16_t version, uint32_t fileChecksum);
    // Sends the whole block.
    SetResponse ProgramBlock(std::span<const uint8_t> data);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
