/*
 * Reads and writes a one-byte block, so no byte order is involved.
 */
#include "transport/register/ConfigurationByteCommand.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// ReadBlock has already refused an empty reply.
uint8_t ConfigurationByteCommand::Get() { return static_cast<uint8_t>(ReadBlock(ReadType, ReplyType, 1)->ReadByte()); }

Model::ProgramResponse ConfigurationByteCommand::Set(uint8_t data) {
    return WriteBlock(WriteType, [data](IO::StreamBase& body) { body.WriteByte(data); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
