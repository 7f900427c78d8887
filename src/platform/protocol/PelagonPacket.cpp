/*
 * Builds a packet from a checked frame by copying its parameters and then picking out the device
 * identifier, the acknowledgement and the product code. Reading the identifier also prepares a
 * writer that can repeat the entry in another frame with the same key length. The product code in
 * turn decides technology and device type through fixed tables.
 */
#include "platform/protocol/PelagonPacket.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/io/StreamBase.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon {

using Devices::Model::DeviceTechnology;
using Devices::Model::DeviceType;

DeviceTechnology Constants::ProductCodeToTechnology(uint32_t productCode) {
    // Both ranges include their ends: 0x0204 is TeskarMox, while 0x0205 falls through to Pelagon.
    if ((productCode >= 0x0200 && productCode <= 0x0204) || (productCode >= 0x0400 && productCode <= 0x0404))
        return DeviceTechnology::TeskarMox;
    if (productCode == 0x0E00 || productCode == 0x0E01) return DeviceTechnology::NembraTr3;
    return DeviceTechnology::Pelagon;
}

DeviceType Constants::ProductCodeToType(uint32_t productCode) {
    return productCode == 0xC0000 ? DeviceType::Gateway : DeviceType::Endpoint;
}

namespace {

std::function<void(IO::StreamBase&)> TextIdWriter(std::string text, int32_t keyLength) {
    return [text = std::move(text), keyLength](IO::StreamBase& s) {
        WriteKeyField(s, PelagonCoreKey::DeviceIDString.Value(), keyLength);
        // The length field is one more than the text size: "ABC" writes 4.
        WriteKeyField(s, static_cast<uint16_t>(text.size() + 1), keyLength);
        s.WriteString(text);
    };
}

}  // namespace

PelagonPacket::PelagonPacket(std::shared_ptr<PelagonFramingPacket> framingPacket) {
    if (!framingPacket || !framingPacket->IsValid || !framingPacket->Parameters()) {
        ResponseCode = PelagonResponseCode::ServerError;
        FramingPacket = std::move(framingPacket);
        return;
    }
    // Must be read before the next line moves the pointer away.
    ReceivedOn = framingPacket->PacketReceived;
    FramingPacket = std::move(framingPacket);
    for (const auto& parameter : *FramingPacket->Parameters()) Parameters.push_back(parameter);
    ReadDeviceId(FramingPacket->KeyLength());

    // The entry holds two 16-bit values, the packet answered and then the code. Without the entry
    // ResponseCode stays OK, so IsAcknowledge is also true for a packet that acknowledges nothing.
    if (const auto ack = Parameters[PelagonCoreKey::PacketAcknowledge]) {
        ResponseTo = ack->ReadUInt16();
        ResponseCode = static_cast<PelagonResponseCode>(ack->ReadUInt16());
    }
    const auto product = std::find_if(Parameters.begin(), Parameters.end(), [](const auto& p) {
        return KeyEquals(PelagonKey::FindValue<PelagonCoreKey>(p->KeyValue), PelagonCoreKey::ProductCode.Value());
    });
    if (product != Parameters.end() && (*product)->HasData()) {
        auto& data = *(*product)->Data;
        // Rewound before and after, so neither an earlier reader nor this one shifts where the
        // next read begins.
        data.SeekToBeginning();
        SetProductCode(data.ReadUInt32());
        data.SeekToBeginning();
    }
}

PelagonPacket::PelagonPacket(std::string deviceId) : ReceivedOn(DateTime::UtcNow()) {
    // The writer takes its copy before the next line moves the text out. Key length 2 makes it fit
    // full frames.
    WriteDeviceId = TextIdWriter(deviceId, 2);
    DeviceId = std::move(deviceId);
}

void PelagonPacket::ReadDeviceId(int32_t keyLength) {
    if (Parameters.ContainsKey(PelagonCoreKey::DeviceIDString.Value())) {
        const auto value = Parameters[PelagonCoreKey::DeviceIDString];
        // A text identifier that is present but empty ends the search; the numeric one is not
        // tried.
        if (!value || value->BaseStream().Length() == 0) return;
        std::string text = value->ReadString();
        // Removes zero characters anywhere in the text, so they are not counted in the length
        // written back.
        std::erase(text, '\0');
        value->SeekToBeginning();
        WriteDeviceId = TextIdWriter(text, keyLength);
        DeviceId = std::move(text);
        return;
    }
    const auto value = Parameters[PelagonCoreKey::DeviceID];
    if (!value || value->BaseStream().Length() == 0) return;
    const uint32_t id = value->ReadUInt32();
    value->SeekToBeginning();
    // Captures the number rather than its text, so the entry goes out again as a 4-byte DeviceID,
    // while DeviceId holds decimal digits: 0x10 becomes "16".
    WriteDeviceId = [id, keyLength](IO::StreamBase& s) {
        WriteKeyField(s, PelagonCoreKey::DeviceID.Value(), keyLength);
        WriteKeyField(s, 4, keyLength);
        s.WriteUInt32(id);
    };
    DeviceId = fmt::format("{}", id);
}

void PelagonPacket::SetProductCode(std::optional<uint32_t> productCode) {
    productCode_ = productCode;
    if (!productCode) return;
    // For example, 0x0E01 gives NembraTr3 and Endpoint, and 0xC0000 gives Pelagon and Gateway.
    technology_ = Constants::ProductCodeToTechnology(*productCode);
    deviceType_ = Constants::ProductCodeToType(*productCode);
}

}  // namespace Varnok::Pelagon
