/*
 * Fetches the tamper record by parsing a reply block, and sends it by letting the record write
 * itself into the request body.
 */
#include "transport/register/MagneticTamperSetCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::MagneticTamperSet MagneticTamperSetCommand::Get() {
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::MagneticTamperSet::Size));
    return Model::MagneticTamperSet(body);
}

// Fields left at their defaults are sent as 0.
Model::ProgramResponse MagneticTamperSetCommand::Set(const Model::MagneticTamperSet& data) {
    return WriteBlock(WriteType, [&data](IO::StreamBase& body) { data.WriteTo(body); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
