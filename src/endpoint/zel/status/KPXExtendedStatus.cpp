#include "endpoint/zel/status/KPXExtendedStatus.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/Dials.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;

// Codes 1..7 are 10^code and 8 is 1; codes 9..15 all decode to 0, so a zero
// keeps whichever of them the device sent. Anything else has no code at all;
// an absent resolution leaves the code.
struct Resolution {
    static std::optional<std::int32_t> Decode(std::uint32_t code) {
        if (code == 0) return std::nullopt;
        if (code <= 7) return static_cast<std::int32_t>(PowerOfTen(code));
        // 10^(8 - code) cut to an integer: 1 for code 8, 0 beyond.
        return code == 8 ? 1 : 0;
    }
    static std::optional<std::uint32_t> Encode(std::optional<std::int32_t> resolution, std::uint32_t current) {
        if (!resolution) return std::nullopt;
        if (*resolution == 0) return current >= 9 ? current : 9;
        if (*resolution < 0 || *resolution >= 100'000'000) {
            throw ArgumentOutOfRangeException("Resolution", "Resolution has no code in the encoder status");
        }
        std::uint32_t exponent = 0;
        for (auto rest = *resolution; rest >= 10; rest /= 10) ++exponent;
        return exponent > 0 ? exponent : 8;
    }
};

using K = KPXExtendedStatus;
constexpr auto Layout = Fields(
    NumberAt(&K::MeterSizeAndType, 2, 0, 6, "MeterSizeAndType"), NumberAt(&K::UnitOfMeasure, 3, 0, 3, "UnitOfMeasure"),
    CodedAt<Resolution>(&K::Resolution, 3, 3, 4), CodedAt<DialCode<AbsentDials::ClearCode>>(&K::Dials, 4, 0, 3),
    NumberAt(&K::EncoderProtocol, 4, 3, 3, "EncoderProtocol"));

}  // namespace

KPXExtendedStatus::KPXExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : KPXStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
}

std::int32_t KPXExtendedStatus::EstimatedDials() const { return Dials ? *Dials : 6; }

std::uint32_t KPXExtendedStatus::EstimatedRollover() const {
    return Dials ? StatusFields::PowerOfTen(*Dials) : 1'000'000;
}

void KPXExtendedStatus::Format() {
    Layout.Format(*this, [this] { KPXStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
