#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "endpoint/cellular/CellularCommandSender.hpp"
#include "endpoint/cellular/CellularRecords.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// The cellular boot loader: announce the image, program blocks at the
// offsets the endpoint asks for, or leave.
class BootloadEndpointCommand : public CellularCommandSender {
public:
    static constexpr uint8_t ReadyState = 1;

    using CellularCommandSender::CellularCommandSender;

    // Fails with "Unable to start bootload on endpoint" unless the endpoint
    // answers Ok in state 1.
    BootloadCommandResponse Enter(uint32_t productCode, std::string_view firmwareVersion, uint32_t fileSize,
                                  uint32_t fileCrc, std::span<const uint8_t> hash);
    BootloadCommandResponse Program(uint32_t fileIndex, std::span<const uint8_t> data);
    SetResponse Abort();
};

}  // namespace Varnok::Communication::Teskar::Cellular
