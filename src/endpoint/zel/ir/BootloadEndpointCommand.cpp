/*
 * Builds the request that enters the boot loader and the requests that carry firmware data,
 * leaving their order to the caller.
 */
#include "endpoint/zel/ir/BootloadEndpointCommand.hpp"

#include <utility>

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

BootloadEndpointCommand::BootloadEndpointCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse BootloadEndpointCommand::Enter(uint16_t fileSize, uint32_t password, uint16_t version,
                                           uint32_t fileChecksum) {
    ZelExchangeSettings settings;
    // The password follows the two-byte fileSize and so fills body bytes 2 to 5. Adding or moving
    // a field ahead of it requires changing this offset as well.
    settings.SecretOffset = 2;
    settings.SecretCount = 4;
    return ZelExchange::Set(
        comLayer, clock, BootloadEnterCommand,
        [=](IO::StreamBase& body) {
            body.WriteUInt16(fileSize);
            body.WriteUInt32(password);
            body.WriteUInt16(version);
            body.WriteUInt32(fileChecksum);
        },
        settings);
}

SetResponse BootloadEndpointCommand::ProgramBlock(std::span<const uint8_t> data) {
    return SetValue(ProgramBlockCommand, [&](IO::StreamBase& body) { body.Write(data); });
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
