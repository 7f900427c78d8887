/*
 * Adds three gas flags to what ZelStatus handles. The constructor, the collector and Format each
 * run this class's table together with the base class's step, so a new flag needs a field and a
 * table entry.
 */
#include "endpoint/zel/status/GasStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

// Bit 0.5 is unused on gas endpoints.
constexpr auto Layout = Fields(FlagAt(&GasStatus::CoveralRemoval, 0, 1, SI::CoverRemoval),
                               FlagAt(&GasStatus::IndexChanged, 1, 7, SI::IndexChanged),
                               FlagAt(&GasStatus::ReverseFlow, 0, 3, SI::ReverseFlow));

}  // namespace

GasStatus::GasStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    // Reads RawData because the parameter has already been moved from.
    Layout.Decode(*this, RawData);
}

void GasStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    // Own flags go first; swapping the two calls would change the order in which indicators are
    // gathered.
    Layout.Collect(*this, indicators);
    ZelStatus::CollectStatusIncators(indicators);
}

void GasStatus::Format() {
    Layout.Format(*this, [this] { ZelStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
