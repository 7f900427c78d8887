/*
 * Handles the leak and index-changed flags on top of ZelStatus. One table drives decoding,
 * indicators and Format, which keeps the bit positions in a single place.
 */
#include "endpoint/zel/status/QXNStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

constexpr auto Layout =
    Fields(FlagAt(&QXNStatus::Leak, 0, 5, SI::Leak), FlagAt(&QXNStatus::IndexChanged, 1, 7, SI::IndexChanged));

}  // namespace

QXNStatus::QXNStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    // The base class must be built first, since it takes over the bytes that are decoded here.
    Layout.Decode(*this, RawData);
}

void QXNStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    Layout.Collect(*this, indicators);
    ZelStatus::CollectStatusIncators(indicators);
}

void QXNStatus::Format() {
    Layout.Format(*this, [this] { ZelStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
