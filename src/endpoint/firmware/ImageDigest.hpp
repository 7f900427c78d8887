#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"
#include "endpoint/firmware/BootloaderFile.hpp"

namespace Varnok::Communication::Teskar::Firmware {

// Checks of a whole image, each from its start (the stream is rewound first).
class ImageDigest {
public:
    ImageDigest() = delete;

    static ImageHash Md5(IO::Stream& image);
    // CRC-32 of the "Cellular" set, its four bytes read little-endian.
    static std::uint32_t CellularCrc(IO::Stream& image);
};

}  // namespace Varnok::Communication::Teskar::Firmware
