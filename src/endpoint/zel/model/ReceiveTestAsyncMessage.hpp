#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The signal strength and link quality a receive test reports, one byte each.
class ReceiveTestAsyncMessage {
public:
    ReceiveTestAsyncMessage(std::uint8_t rssi, std::uint8_t linkQual);
    explicit ReceiveTestAsyncMessage(IO::Stream& stream);

    std::uint8_t RSSI = 0;
    std::uint8_t LinkQual = 0;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
