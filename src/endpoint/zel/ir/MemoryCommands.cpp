/*
 * Reads and writes single bytes or words of RAM, and reads blocks of flash. The access width is
 * fixed by the method called, which sets both the selector byte and the value's size, so the two
 * must be changed together.
 */
#include "endpoint/zel/ir/MemoryCommands.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

RAMCommand::RAMCommand(IRawCommunications& comLayer, Services::IClock& clock) : ZelIRCommand(comLayer, clock) {}

uint8_t RAMCommand::GetByte(uint16_t address) {
    return ZelValue<uint8_t>::Read(Exchange(GetRAMCommand, 1, [address](IO::StreamBase& body) {
        body.WriteByte(ByteAccess);
        body.WriteUInt16(address);
    }));
}

// The minimum reply length matches the width read: 2 here, 1 in GetByte. A one-byte answer to a
// word read therefore throws.
uint16_t RAMCommand::GetWord(uint16_t address) {
    return ZelValue<uint16_t>::Read(Exchange(GetRAMCommand, 2, [address](IO::StreamBase& body) {
        body.WriteByte(WordAccess);
        body.WriteUInt16(address);
    }));
}

SetResponse RAMCommand::SetByte(uint16_t address, uint8_t value) {
    return SetValue(SetRAMCommand, [=](IO::StreamBase& body) {
        body.WriteUInt16(address);
        body.WriteByte(ByteAccess);
        body.WriteByte(value);
    });
}

// SetWord(0x1234, 0xABCD) sends 34 12 01 CD AB, whereas GetWord(0x1234) sends 01 34 12.
SetResponse RAMCommand::SetWord(uint16_t address, uint16_t word) {
    return SetValue(SetRAMCommand, [=](IO::StreamBase& body) {
        body.WriteUInt16(address);
        body.WriteByte(WordAccess);
        body.WriteUInt16(word);
    });
}

FlashCommand::FlashCommand(IRawCommunications& comLayer, Services::IClock& clock) : ZelIRCommand(comLayer, clock) {}

std::vector<uint8_t> FlashCommand::Get(uint32_t address, uint8_t length) {
    // The address is sent in three bytes, so 0x01000000 would not fit; 0xFFFFFF is the last one
    // accepted.
    if (address > MaxAddress) throw ArgumentOutOfRangeException("address", "Address must be less than 0x01000000");
    if (length > MaxLength) throw ArgumentOutOfRangeException("length", "Length must be less than 251");
    // A minimum of 0 lets a short or even empty body through instead of throwing.
    auto reply = Exchange(GetFlashCommand, 0, [=](IO::StreamBase& body) {
        body.WriteUInt24(address);
        body.WriteByte(length);
    });
    std::vector<uint8_t> data(length);
    reply->Read(data);
    return data;
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
