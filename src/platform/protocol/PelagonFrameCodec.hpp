#pragma once
// The newer-platform frame, encoded and decoded without any channel:
//   A5, order (0F little-endian, F0 big-endian), length word, payload, integrity
// Length word (frame byte order): bit 15 full (2-byte keys) / light (1-byte
// keys), bits 14-12 integrity kind, bits 11-0 L = payload + integrity size.
// The integrity value covers every byte before it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/io/StreamBase.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "transport/frames/Decoded.hpp"

namespace Varnok::Pelagon {

struct LengthWord {
    bool IsLight;
    uint16_t IntegrityKind;
    uint16_t Length;

    static LengthWord Parse(uint16_t word) {
        return {(word & 0x8000) == 0, static_cast<uint16_t>(word & 0x7000), static_cast<uint16_t>(word & 0x0FFF)};
    }
};

// Payload points into the decoded bytes and lives as long as they do. A frame
// whose integrity value does not match is still a frame: CRCValid says so.
struct PelagonFrame {
    uint8_t StreamIdentifier;
    LengthWord Word;
    std::shared_ptr<const IPacketIntegrityStrategy> Integrity;
    std::span<const uint8_t> Payload;
    std::vector<uint8_t> PacketCRC;
    std::vector<uint8_t> CalculatedCRC;
    std::size_t Consumed;

    bool IsLight() const { return Word.IsLight; }
    int32_t KeyLength() const { return Word.IsLight ? 1 : 2; }
    bool CRCValid() const { return PacketCRC == CalculatedCRC; }
};

struct PelagonFrameCodec {
    using Frame = PelagonFrame;
    static constexpr uint8_t Sync = 0xA5;
    static constexpr uint8_t LittleEndianOrder = 0x0F;
    static constexpr uint8_t BigEndianOrder = 0xF0;
    static constexpr std::size_t HeaderLength = 4;
    static constexpr uint16_t MaxLength = 0x0FFF;

    // The wrapper of an order byte; none for any byte but 0F and F0.
    static std::optional<IO::StreamFactory> StreamFactoryFor(uint8_t order);
    static uint16_t ReadWord(uint8_t order, uint8_t first, uint8_t second);

    // Bytes from the sync byte on. Bad: no sync, an unknown order byte, an
    // unknown integrity kind (the system's text), or L too short to hold the
    // integrity value.
    static Communication::Frames::Decoded<PelagonFrame> Decode(std::span<const uint8_t> bytes);

    // Header, payload and integrity value. A payload whose L would pass 4095
    // is an InvalidOperationException: it would spill into the flag bits.
    static std::vector<uint8_t> Encode(const IO::StreamFactory& order, bool isLight,
                                       const IPacketIntegrityStrategy& integrity, std::span<const uint8_t> payload);
};

}  // namespace Varnok::Pelagon
