/*
 * Holds a pair of radio readings, given directly or read from two stream bytes, signal strength
 * first; both are kept as raw unsigned values.
 */
#include "endpoint/zel/model/RSSIandLinkData.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

RSSIandLinkData::RSSIandLinkData(std::uint8_t rssi, std::uint8_t linkQual) : RSSI(rssi), LinkQual(linkQual) {}

RSSIandLinkData::RSSIandLinkData(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    RSSI = reader.ReadByte();
    LinkQual = reader.ReadByte();
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
