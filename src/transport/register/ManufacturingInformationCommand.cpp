/*
 * Fetches the identity record by parsing a reply block, and sends it by letting the record write
 * itself into the request body.
 */
#include "transport/register/ManufacturingInformationCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::ManufacturingInformation ManufacturingInformationCommand::Get() {
    // The stream needs a name because the record's constructor takes a non-const reference.
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::ManufacturingInformation::Size));
    return Model::ManufacturingInformation(body);
}

Model::ProgramResponse ManufacturingInformationCommand::Set(const Model::ManufacturingInformation& data) {
    return WriteBlock(WriteType, [&data](IO::StreamBase& body) { data.WriteTo(body); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
