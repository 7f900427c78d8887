#pragma once
// An installation's latitude and longitude as endpoints store them: each
// coordinate is twelve characters of decimal text packed two to a byte
// (digits, 0xD for ".", 0xF for "-"), so the value travels without a
// floating-point encoding. Twelve bytes 0xAA mean "no coordinates".
#include <cstdint>
#include <optional>
#include <string>

#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"

namespace Varnok::Communication::Teskar {

class GPSCoordinates {
public:
    // Bytes per coordinate on the wire.
    static constexpr std::int32_t SizeOfCoordinate = 6;

    GPSCoordinates() = default;
    // Through the setters, so out-of-range values are clamped.
    GPSCoordinates(std::optional<double> latitude, std::optional<double> longitude);
    // Latitude then longitude as stored, without clamping. Fails with an
    // end-of-stream error when fewer than 12 bytes remain.
    explicit GPSCoordinates(IO::Stream& stream);
    explicit GPSCoordinates(IO::StreamBase& stream) : GPSCoordinates(stream.BaseStream()) {}

    std::optional<double> Latitude() const { return latitude_; }
    // Clamped to -90..90; no value stays no value.
    void SetLatitude(std::optional<double> value);
    std::optional<double> Longitude() const { return longitude_; }
    // Clamped to -180..180; no value stays no value.
    void SetLongitude(std::optional<double> value);

    // Both coordinates have values.
    bool IsValid() const { return latitude_.has_value() && longitude_.has_value(); }

    // Latitude then longitude, or twelve 0xAA bytes unless both are present.
    void WriteTo(IO::Stream& stream) const;
    void WriteTo(IO::StreamBase& stream) const { WriteTo(stream.BaseStream()); }

    // "{0:F6}/{1:F6}" of latitude and longitude, or "Invalid".
    std::string ToString() const;

    // One coordinate: no value when a nibble is not a character or the text
    // is not a number. Fails with an end-of-stream error when fewer than 6
    // bytes remain.
    static std::optional<double> ReadValue(IO::Stream& stream);
    // `value` with six decimals, padded with "0" or cut to 12 characters.
    static void FormatValue(IO::Stream& stream, double value);
    static std::uint8_t FormatByte(char highNibble, char lowNibble);
    // The character of one nibble; "A" for a nibble that is none.
    static char ParseNibble(std::uint8_t value);

private:
    static constexpr std::uint8_t negative = 15;
    static constexpr std::uint8_t decimalPoint = 13;
    static std::uint8_t CharacterNibble(char c);

    std::optional<double> latitude_;
    std::optional<double> longitude_;
};

}  // namespace Varnok::Communication::Teskar
