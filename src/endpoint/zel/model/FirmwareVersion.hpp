#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/io/Stream.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// Major, minor and firmware type, one byte each. A byte missing from the
// data reads as 0xFF, as the stream reader gives it.
class FirmwareVersion {
public:
    FirmwareVersion() = default;
    explicit FirmwareVersion(IO::Stream& stream);
    explicit FirmwareVersion(std::span<const std::uint8_t> data);

    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
    FirmwareType Type = FirmwareType::TeskarMox;

    // A Zel endpoint: a Mox firmware, or the two 868 MHz radio releases that speak the Zel protocol.
    bool IsTeskarZel() const;
    bool IsTeskarWMBus() const;

    std::vector<std::uint8_t> ToArray() const;
    // "Major.Minor" in decimal.
    std::string ToString() const;

private:
    bool IsZelRadioRelease() const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
