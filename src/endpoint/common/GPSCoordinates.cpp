/*
 * Converts a latitude and longitude pair to and from packed decimal nibbles in a stream. Reading
 * turns six bytes per coordinate into text and parses it; writing formats six decimals, fits them
 * to twelve characters and packs them back. The setters clamp, while the stream constructor stores
 * what it decodes. Both coordinates must be present for either to be written or printed.
 */
#include "endpoint/common/GPSCoordinates.hpp"

#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Communication::Teskar {

namespace {

constexpr std::size_t CharactersPerCoordinate = 2 * GPSCoordinates::SizeOfCoordinate;

// A short reply must not read as a coordinate made of whatever followed it.
void ReadExactly(IO::Stream& stream, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        // A read may deliver only part of what was asked, so the loop continues from the bytes
        // already filled.
        const std::int32_t n = stream.Read(buffer.subspan(done));
        if (n <= 0) throw EndOfStreamException();
        done += static_cast<std::size_t>(n);
    }
}

// Six decimals in the invariant culture, whose name for a non-number is "NaN".
std::string FixedSix(double value) { return std::isnan(value) ? "NaN" : fmt::format("{:.6f}", value); }

}  // namespace

GPSCoordinates::GPSCoordinates(std::optional<double> latitude, std::optional<double> longitude) {
    SetLatitude(latitude);
    SetLongitude(longitude);
}

GPSCoordinates::GPSCoordinates(IO::Stream& stream) {
    // Two separate statements fix the order: latitude takes the first six bytes, longitude the
    // next six.
    latitude_ = ReadValue(stream);
    longitude_ = ReadValue(stream);
}

void GPSCoordinates::SetLatitude(std::optional<double> value) {
    if (value && *value > 90) value = 90;
    if (value && *value < -90) value = -90;
    latitude_ = value;
}

void GPSCoordinates::SetLongitude(std::optional<double> value) {
    if (value && *value > 180) value = 180;
    if (value && *value < -180) value = -180;
    longitude_ = value;
}

void GPSCoordinates::WriteTo(IO::Stream& stream) const {
    if (IsValid()) {
        FormatValue(stream, *latitude_);
        FormatValue(stream, *longitude_);
        return;
    }
    std::array<std::uint8_t, 2 * SizeOfCoordinate> none{};
    none.fill(0xAA);
    stream.Write(none);
}

std::string GPSCoordinates::ToString() const {
    if (!IsValid()) return "Invalid";
    return FixedSix(*latitude_) + "/" + FixedSix(*longitude_);
}

std::optional<double> GPSCoordinates::ReadValue(IO::Stream& stream) {
    std::array<std::uint8_t, SizeOfCoordinate> bytes{};
    // All six bytes are consumed before their content is judged, so an absent latitude still
    // leaves the stream at the longitude.
    ReadExactly(stream, bytes);
    std::string text;
    text.reserve(CharactersPerCoordinate);
    for (std::uint8_t b : bytes) {
        text += ParseNibble(static_cast<std::uint8_t>(b >> 4));
        text += ParseNibble(static_cast<std::uint8_t>(b & 0x0F));
    }
    // One unusable nibble voids the coordinate; 0xAA filler ends here, as both of its halves
    // become "A".
    if (text.find('A') != std::string::npos) return std::nullopt;
    return StringExtensions::ToDouble(text);
}

void GPSCoordinates::FormatValue(IO::Stream& stream, double value) {
    std::string text = FixedSix(value);
    // 45.123456 gives nine characters, padded to "45.123456000" and packed as 45 D1 23 45 60 00.
    // The zeros follow the decimals, so the value is unchanged. The longest clamped text,
    // "-180.000000", has eleven characters and is never cut.
    if (text.size() < CharactersPerCoordinate) text.append(CharactersPerCoordinate - text.size(), '0');
    std::array<std::uint8_t, SizeOfCoordinate> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = FormatByte(text[2 * i], text[2 * i + 1]);
    stream.Write(bytes);
}

std::uint8_t GPSCoordinates::FormatByte(char highNibble, char lowNibble) {
    return static_cast<std::uint8_t>(CharacterNibble(highNibble) << 4 | CharacterNibble(lowNibble));
}

char GPSCoordinates::ParseNibble(std::uint8_t value) {
    if (value <= 9) return static_cast<char>('0' + value);
    if (value == decimalPoint) return '.';
    if (value == negative) return '-';
    return 'A';
}

std::uint8_t GPSCoordinates::CharacterNibble(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c == '-') return negative;
    if (c == '.') return decimalPoint;
    return 0;
}

}  // namespace Varnok::Communication::Teskar
