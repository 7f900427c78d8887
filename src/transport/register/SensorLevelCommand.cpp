/*
 * Fetches one block of fixed size through the base class and decodes it as little-endian data into
 * the readings.
 */
#include "transport/register/SensorLevelCommand.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::LCDRegister::IR {

Model::SensorLevels SensorLevelCommand::Get() {
    IO::LittleEndianStream body(ReadBlock(ReadType, ReplyType, Model::SensorLevels::Size));
    return Model::SensorLevels(body);
}

}  // namespace Varnok::Communication::LCDRegister::IR
