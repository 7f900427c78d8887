/*
 * Fetches the configuration by parsing a reply block, and sends it by letting the record write
 * itself into the request body.
 */
#include "transport/register/MeterConfigurationCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::MeterConfiguration MeterConfigurationCommand::Get() {
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::MeterConfiguration::Size));
    return Model::MeterConfiguration(body);
}

// The record has no default constructor, so callers normally edit what Get returned.
Model::ProgramResponse MeterConfigurationCommand::Set(const Model::MeterConfiguration& data) {
    return WriteBlock(WriteType, [&data](IO::StreamBase& body) { data.WriteTo(body); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
