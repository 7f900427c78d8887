#include "endpoint/zel/status/XLCDStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"
#include "endpoint/zel/status/XLCDRegisterFlags.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

// The register signals its errors through the bad-encoder bit; the
// encoder-error bit itself is silent.
constexpr auto Layout =
    Fields(FlagAt(&XLCDStatus::ReverseFlow, 0, 3, SI::ReverseFlow), FlagAt(&XLCDStatus::Leak, 0, 5, SI::Leak),
           FlagAt(&XLCDStatus::BadEncoder, 1, 7, SI::EncoderError), FlagAt(&XLCDStatus::EncoderError, 0, 1));

// In a 10-byte status byte 2 is the meter size; the flags sit in byte 9.
constexpr std::size_t ShortRegisterByte = 2;
bool HasShortRegisterByte(const Status& status) { return status.RawData.size() == ShortRegisterByte + 1; }

}  // namespace

XLCDStatus::XLCDStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
    if (HasShortRegisterByte(*this)) XLCDRegisterFlags.Decode(*this, RawData, ShortRegisterByte);
}

std::uint32_t XLCDStatus::EstimatedRollover() const { return 100'000'000; }

void XLCDStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    Layout.Collect(*this, indicators);
    XLCDRegisterFlags.Collect(*this, indicators);
    ZelStatus::CollectStatusIncators(indicators);
}

void XLCDStatus::Format() {
    if (!HasShortRegisterByte(*this)) return Layout.Format(*this, [this] { ZelStatus::Format(); });
    XLCDRegisterFlags.Format(
        *this, [this] { Layout.Format(*this, [this] { ZelStatus::Format(); }); }, ShortRegisterByte);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
