/*
 * Fetches both totals by parsing a reply block, and sends them by letting the record write itself
 * into the request body.
 */
#include "transport/register/MeterReadingCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::MeterReading MeterReadingCommand::Get() {
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::MeterReading::Size));
    return Model::MeterReading(body);
}

// A default-constructed record sends both totals as 0.
Model::ProgramResponse MeterReadingCommand::Set(const Model::MeterReading& data) {
    return WriteBlock(WriteType, [&data](IO::StreamBase& body) { data.WriteTo(body); });
}

}  // namespace Varnok::Communication::LCDRegister::IR
