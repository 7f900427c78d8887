/*
 * Serialises a transmission test in little-endian order, so a Timeout of 0x0102 goes out as 02 01;
 * both 32-bit enums are cut to one byte.
 */
#include "endpoint/zel/model/TransmissionTest.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

void TransmissionTest::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteByte(static_cast<std::uint8_t>(TransmitTest));
    writer.WriteByte(Channel);
    writer.WriteUInt16(Timeout);
    writer.WriteByte(static_cast<std::uint8_t>(Powerlevel));
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
