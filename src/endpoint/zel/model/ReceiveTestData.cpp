/*
 * Serialises a receive test request in little-endian order; the order of the four writes is the
 * record's layout, so it must stay.
 */
#include "endpoint/zel/model/ReceiveTestData.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

void ReceiveTestData::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteByte(static_cast<std::uint8_t>(RxTest));
    writer.WriteByte(Channel);
    writer.WriteUInt16(Timeout);
    writer.WriteUInt32(SerialNumber);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
