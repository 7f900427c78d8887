#pragma once
#include <cstdint>
#include <string>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The boot loader's own version: major, minor and firmware type bytes.
class BootLoaderFirmwareVersionModel {
public:
    BootLoaderFirmwareVersionModel() = default;
    explicit BootLoaderFirmwareVersionModel(IO::Stream& stream);

    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
    std::uint8_t FirmwareType = 0;

    // "major.minor-type" ("2.13-1").
    std::string ToString() const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
