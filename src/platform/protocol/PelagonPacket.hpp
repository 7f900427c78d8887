#pragma once
// A received newer-platform packet: the frame's parameters and the entries
// the protocol itself defines (device identifier, acknowledgement, product code).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "core/devices/DeviceTechnology.hpp"
#include "core/devices/DeviceType.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon {

// Devices send other codes too (0xFF00: action not supported); any u16 is kept.
VARNOK_ENUM(PelagonResponseCode, std::uint16_t,
    OK = 0,
    IntegrityError = 11,
    ServerError = 256,
    PacketFormatError = 257);

// The product-code tables; a code not listed is a Pelagon endpoint.
struct Constants {
    static Devices::Model::DeviceTechnology ProductCodeToTechnology(uint32_t productCode);
    static Devices::Model::DeviceType ProductCodeToType(uint32_t productCode);
};

class PelagonPacket {
public:
    // No frame, or a frame that failed its checks: an empty packet whose
    // ResponseCode is ServerError; an invalid frame's bytes are never read.
    explicit PelagonPacket(std::shared_ptr<PelagonFramingPacket> framingPacket);
    explicit PelagonPacket(std::string deviceId);

    std::optional<std::string> DeviceId;
    PelagonParameterList Parameters;
    std::shared_ptr<PelagonFramingPacket> FramingPacket;
    // Writes this packet's identifier entry into another frame, as it arrived.
    std::function<void(IO::StreamBase&)> WriteDeviceId;
    PelagonResponseCode ResponseCode = PelagonResponseCode::OK;
    uint16_t ResponseTo = 0;
    DateTime ReceivedOn;

    bool IsAcknowledge() const { return ResponseCode == PelagonResponseCode::OK; }
    const std::optional<uint32_t>& ProductCode() const { return productCode_; }
    // A code also sets Technology and Device_Type; none leaves them.
    void SetProductCode(std::optional<uint32_t> productCode);
    const std::optional<Devices::Model::DeviceTechnology>& Technology() const { return technology_; }
    const std::optional<Devices::Model::DeviceType>& Device_Type() const { return deviceType_; }

private:
    void ReadDeviceId(int32_t keyLength);

    std::optional<uint32_t> productCode_;
    std::optional<Devices::Model::DeviceTechnology> technology_;
    std::optional<Devices::Model::DeviceType> deviceType_;
};

}  // namespace Varnok::Pelagon
