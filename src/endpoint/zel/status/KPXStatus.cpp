/*
 * Maps four encoder flags in bytes 0 and 1 to fields and indicators. Construction fills the fields
 * from the raw bytes after ZelStatus is built, and Format takes the fields back through the same
 * table.
 */
#include "endpoint/zel/status/KPXStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

// The entry order here is separate from the bit order; the bad-encoder bit is listed first
// although it lies in byte 1.
constexpr auto Layout = Fields(
    FlagAt(&KPXStatus::BadEncoder, 1, 7, SI::BadEncoder), FlagAt(&KPXStatus::EncoderError, 0, 1, SI::EncoderError),
    FlagAt(&KPXStatus::Leak, 0, 5, SI::Leak), FlagAt(&KPXStatus::ReverseFlow, 0, 3, SI::ReverseFlow));

}  // namespace

KPXStatus::KPXStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
}

void KPXStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    Layout.Collect(*this, indicators);
    ZelStatus::CollectStatusIncators(indicators);
}

void KPXStatus::Format() {
    Layout.Format(*this, [this] { ZelStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
