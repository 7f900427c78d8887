/*
 * Get asks for a block of exactly the record's Size and lets the record parse itself; Set gives
 * WriteBlock a callback that writes the record into the outgoing body.
 */
#include "transport/register/OutputDefinitionCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::OutputDefinition OutputDefinitionCommand::Get() {
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::OutputDefinition::Size));
    return Model::OutputDefinition(body);
}

Model::ProgramResponse OutputDefinitionCommand::Set(const Model::OutputDefinition& data) {
    return WriteBlock(WriteType, [&data](IO::StreamBase& body) { data.WriteTo(body); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
