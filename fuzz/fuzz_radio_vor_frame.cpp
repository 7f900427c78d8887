// The 3-out-of-6 decoder: any 15 bytes decode without fault, and a valid
// decode re-encodes to the same coded bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "endpoint/radio/RadioFrames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Varnok::Communication::Teskar::Vor::RF::VorFramingPacket;
    std::array<uint8_t, 15> coded{};
    for (size_t i = 0; i < coded.size() && i < size; ++i) coded[i] = data[i];
    const auto decoded = VorFramingPacket::DecodeTeskarPacket(coded);
    if (decoded.Valid && VorFramingPacket::EncodeTeskarPacket(decoded.Bytes) != coded) __builtin_trap();
    return 0;
}
