#pragma once
// Direct access to the endpoint's RAM and flash, for diagnostics.
#include <cstdint>
#include <memory>
#include <vector>

#include "endpoint/zel/ir/ZelValueCommand.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// The selector byte tells a byte access (0) from a word access (1); reads
// put it before the address, writes between the address and the value.
class RAMCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetRAMCommand = 0x73;
    static constexpr uint8_t SetRAMCommand = 0x74;
    static constexpr uint8_t ByteAccess = 0;
    static constexpr uint8_t WordAccess = 1;

    explicit RAMCommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t GetByte(uint16_t address);
    uint16_t GetWord(uint16_t address);
    SetResponse SetByte(uint16_t address, uint8_t value);
    SetResponse SetWord(uint16_t address, uint16_t word);
};

class FlashCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetFlashCommand = 0x75;
    static constexpr uint32_t MaxAddress = 0xFFFFFF;
    static constexpr uint8_t MaxLength = 250;

    explicit FlashCommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance());
    // Exactly length bytes (those the reply lacks stay 0). An address beyond
    // 24 bits or a length above MaxLength fails before anything is sent.
    std::vector<uint8_t> Get(uint32_t address, uint8_t length);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
