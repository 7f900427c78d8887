/*
 * Checks the length of a register image or amplifier table before handing it to the shared set
 * exchange, so a short input throws with nothing sent.
 */
#include "endpoint/zel/ir/RadioCommands.hpp"

#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

SetResponse RFConfigRegistersCommand::Set(const std::shared_ptr<IO::Stream>& configRegisters) {
    if (!configRegisters) throw ArgumentNullException("configRegisters");
    if (configRegisters->Length() - configRegisters->Position() < static_cast<int64_t>(PayloadLength))
        throw ArgumentException("The stream holds fewer than 41 bytes from its position.", "configRegisters");
    std::vector<uint8_t> registers(PayloadLength);
    std::size_t filled = 0;
    // A stream may return fewer bytes than asked for. If the first read gives 30, the next one
    // fills the remaining 11 from offset 30.
    while (filled < PayloadLength) {
        const auto read = configRegisters->Read(std::span<uint8_t>(registers).subspan(filled));
        // Without this exit, a read of 0 bytes would repeat the loop forever.
        if (read <= 0) throw ArgumentException("The stream ended before 41 bytes were read.", "configRegisters");
        filled += static_cast<std::size_t>(read);
    }
    return SetValue(SetRFConfigRegistersCommand, [&](IO::StreamBase& body) { body.Write(registers); });
}

SetResponse RFPATableCommand::Set(std::span<const uint8_t> rfPATable) {
    if (rfPATable.size() < TableLength)
        throw ArgumentException("The power amplifier table needs 8 bytes.", "rfPATable");
    // Bytes past the eighth are dropped. The qualified name selects the base class's Set;
    // unqualified, this method would call itself.
    return ZelValueCommand::Set(rfPATable.first(TableLength));
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
