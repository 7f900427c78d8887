#pragma once
// Independent references for the platform tests: bitwise CRCs from their
// catalogue parameters, so a table fault in the code under test shows.
#include <cstdint>
#include <span>
#include <vector>

namespace Varnok::Testing {

using Bytes = std::vector<uint8_t>;

// CRC-32/ISO-HDLC.
inline uint32_t ReferenceCrc32(std::span<const uint8_t> data) {
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// CRC-16/EN-13757.
inline uint16_t ReferenceCrc16(std::span<const uint8_t> data) {
    uint16_t crc = 0;
    for (const uint8_t b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x3D65 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

inline Bytes WithCrc32(Bytes frame) {
    const uint32_t crc = ReferenceCrc32(frame);
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return frame;
}

}  // namespace Varnok::Testing
