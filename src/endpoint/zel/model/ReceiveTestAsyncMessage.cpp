/*
 * Builds a receive test's result either from two given values or from a stream, where the signal
 * strength byte comes before the link quality byte.
 */
#include "endpoint/zel/model/ReceiveTestAsyncMessage.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

ReceiveTestAsyncMessage::ReceiveTestAsyncMessage(std::uint8_t rssi, std::uint8_t linkQual)
    : RSSI(rssi), LinkQual(linkQual) {}

ReceiveTestAsyncMessage::ReceiveTestAsyncMessage(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    RSSI = reader.ReadByte();
    LinkQual = reader.ReadByte();
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
