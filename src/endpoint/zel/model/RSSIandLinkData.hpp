#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The radio's signal strength and link quality, one byte each.
class RSSIandLinkData {
public:
    RSSIandLinkData(std::uint8_t rssi, std::uint8_t linkQual);
    explicit RSSIandLinkData(IO::Stream& stream);

    std::uint8_t RSSI = 0;
    std::uint8_t LinkQual = 0;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
