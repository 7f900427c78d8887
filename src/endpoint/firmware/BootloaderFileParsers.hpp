#pragma once
// The two image file kinds. Each parser reads one whole file held in memory;
// a file that ends inside its header, or a gwbin whose image is shorter than
// its byte count, is a FormatException.
#include <cstdint>
#include <memory>
#include <span>

#include "endpoint/firmware/BootloaderFile.hpp"

namespace Varnok::Communication::Teskar::Firmware {

class IBootloaderFileParser {
public:
    virtual ~IBootloaderFileParser() = default;
    // None for a file this parser does not take.
    virtual std::unique_ptr<BootloaderFile> Parse(std::span<const std::uint8_t> file) = 0;
};

// 244 bytes of header text, a binary header, then ByteCount image bytes.
class GwbinBootloaderFileParser final : public IBootloaderFileParser {
public:
    static constexpr std::size_t HeaderTextLength = 244;
    static constexpr std::size_t HeaderLength = 270;

    std::unique_ptr<BootloaderFile> Parse(std::span<const std::uint8_t> file) override;
};

// Product code, NUL-terminated version text, CRC and MD5 digest, then the image.
class FwbinBootloaderFileParser final : public IBootloaderFileParser {
public:
    std::unique_ptr<BootloaderFile> Parse(std::span<const std::uint8_t> file) override;
};

class InvalidBootloaderFileParser final : public IBootloaderFileParser {
public:
    std::unique_ptr<BootloaderFile> Parse(std::span<const std::uint8_t>) override { return nullptr; }
};

}  // namespace Varnok::Communication::Teskar::Firmware
