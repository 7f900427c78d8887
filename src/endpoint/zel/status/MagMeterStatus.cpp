/*
 * Decodes, reports and writes back the four flags that a magnetic meter keeps in bytes 0 and 1.
 * ZelStatus does its own part in each of these steps, before this table on construction and after
 * it when indicators are collected.
 */
#include "endpoint/zel/status/MagMeterStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

// The bits of the encoder status, shown in an order of their own.
constexpr auto Layout =
    Fields(FlagAt(&MagMeterStatus::EncoderError, 0, 1, SI::EncoderError),
           FlagAt(&MagMeterStatus::ReverseFlow, 0, 3, SI::ReverseFlow), FlagAt(&MagMeterStatus::Leak, 0, 5, SI::Leak),
           FlagAt(&MagMeterStatus::BadEncoder, 1, 7, SI::BadEncoder));

}  // namespace

MagMeterStatus::MagMeterStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
}

void MagMeterStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    Layout.Collect(*this, indicators);
    ZelStatus::CollectStatusIncators(indicators);
}

void MagMeterStatus::Format() {
    // The base class's Format is handed over as a callback instead of being called here, so the
    // table's Format controls when it runs.
    Layout.Format(*this, [this] { ZelStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
