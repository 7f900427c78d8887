/*
 * Reads and writes the two-byte transmit mode record; both directions must keep the same field
 * order.
 */
#include "endpoint/zel/model/TransmitModeData.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

TransmitModeData::TransmitModeData(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    // A byte without a named enumerator is kept as its number, and WriteTo sends it back
    // unchanged.
    PreambleType = static_cast<Model::PreambleType>(reader.ReadByte());
    TransmitMode = static_cast<Model::TransmitMode>(reader.ReadByte());
}

void TransmitModeData::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteByte(static_cast<std::uint8_t>(PreambleType));
    writer.WriteByte(static_cast<std::uint8_t>(TransmitMode));
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
