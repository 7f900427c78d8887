#include "endpoint/zel/status/KPXExtendedStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadData;
using ByteArrayExtensions::SetData;
using StatusFields::FitBits;

namespace {

std::optional<std::int32_t> DecodeResolution(std::uint8_t code) {
    if (code == 0) return std::nullopt;
    if (code <= 7) return static_cast<std::int32_t>(StatusFields::PowerOfTen(code));
    // 10^(8 - code) cut to an integer: 1 for code 8, 0 beyond.
    return code == 8 ? 1 : 0;
}

// Codes 1..7 are 10^code and 8 is 1; codes 9..15 all decode to 0, so a zero
// keeps whichever of them the device sent. Anything else has no code at all.
std::uint8_t EncodeResolution(std::int32_t resolution, std::uint8_t current) {
    if (resolution == 0) return current >= 9 ? current : 9;
    if (resolution < 0 || resolution >= 100'000'000) {
        throw ArgumentOutOfRangeException("Resolution", "Resolution has no code in the encoder status");
    }
    std::uint8_t exponent = 0;
    for (auto rest = resolution; rest >= 10; rest /= 10) ++exponent;
    return exponent > 0 ? exponent : 8;
}

std::uint8_t EncodeDials(std::optional<std::uint8_t> dials) {
    if (!dials) return 0;
    if (*dials < 4 || *dials > 10) {
        throw ArgumentOutOfRangeException("Dials", "Dials must lie in 4 to 10 to be coded in the status");
    }
    return static_cast<std::uint8_t>(*dials - 3);
}

}  // namespace

KPXExtendedStatus::KPXExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : KPXStatus(endpointType, std::move(rawData)) {
    MeterSizeAndType = static_cast<Teskar::MeterSizeAndType>(ReadData(RawData, 2, 0, 6));
    UnitOfMeasure = static_cast<Teskar::UnitOfMeasure>(ReadData(RawData, 3, 0, 3));
    Resolution = DecodeResolution(ReadData(RawData, 3, 3, 4));
    if (const auto dials = ReadData(RawData, 4, 0, 3); dials != 0) Dials = static_cast<std::uint8_t>(dials + 3);
    EncoderProtocol = static_cast<Teskar::EncoderProtocol>(ReadData(RawData, 4, 3, 3));
}

std::int32_t KPXExtendedStatus::EstimatedDials() const { return Dials ? *Dials : 6; }

std::uint32_t KPXExtendedStatus::EstimatedRollover() const {
    return Dials ? StatusFields::PowerOfTen(*Dials) : 1'000'000;
}

void KPXExtendedStatus::Format() {
    StatusFields::RequireLength(RawData, 5);
    const auto size = FitBits(MeterSizeAndType, 6, "MeterSizeAndType");
    const auto unit = FitBits(UnitOfMeasure, 3, "UnitOfMeasure");
    const auto protocol = FitBits(EncoderProtocol, 3, "EncoderProtocol");
    const auto dials = EncodeDials(Dials);
    std::optional<std::uint8_t> resolution;
    if (Resolution) resolution = EncodeResolution(*Resolution, ReadData(RawData, 3, 3, 4));

    KPXStatus::Format();
    SetData(RawData, 2, 0, 6, size);
    SetData(RawData, 3, 0, 3, unit);
    if (resolution) SetData(RawData, 3, 3, 4, *resolution);
    SetData(RawData, 4, 0, 3, dials);
    SetData(RawData, 4, 3, 3, protocol);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
