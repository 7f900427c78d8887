#pragma once
// Display texts of the meter information field's units, sizes, technologies
// and indicators.
#include <cstdint>
#include <map>
#include <string>

#include "core/devices/ReadStatus.hpp"

namespace Varnok::Model {

class VarnokMFieldEnumToString {
public:
    VarnokMFieldEnumToString() = delete;

    static const std::map<std::uint32_t, std::string> MeterStatusVolumeUnit;
    static const std::map<std::uint32_t, std::string> MeterStatusSizeType;
    static const std::map<std::uint8_t, std::string> MeterTechnologyMap;
    // No text for EncoderRemoval and EncoderMagneticTamper.
    static const std::map<Devices::Model::ReadStatus, std::string> Indicators;

    // "Unknown" for a code the table lacks.
    static std::string HumanizeMeterTechnology(std::uint8_t tech);
};

}  // namespace Varnok::Model
