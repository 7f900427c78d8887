/*
 * Moves the alarm record over the register's block exchange, with the byte layout left to the
 * record itself.
 */
#include "transport/register/AlarmConfigurationCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::AlarmConfiguration AlarmConfigurationCommand::Get() {
    // Size makes a shorter reply fail before the record is parsed.
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::AlarmConfiguration::Size));
    return Model::AlarmConfiguration(body);
}

Model::ProgramResponse AlarmConfigurationCommand::Set(const Model::AlarmConfiguration& data) {
    return WriteBlock(WriteType, [&data](IO::StreamBase& body) { data.WriteTo(body); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
