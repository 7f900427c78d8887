/*
 * Decodes bytes 2 to 7 of a gas endpoint's extended status, on top of the flags GasStatus takes
 * from bytes 0 and 1. One field table serves both reading and Format, so moving a field there
 * moves it in both directions.
 */
#include "endpoint/zel/status/GasExtendedStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;

using G = GasExtendedStatus;
// Rollover fills bytes 5 to 7, highest byte first: 01 86 A0 is 100000.
constexpr auto Layout =
    Fields(NumberAt(&G::MeterDirection, 2, 0, 1, "MeterDirection"),
           NumberAt(&G::DriveCircleIndex, 2, 1, 7, "DriveCircleIndex"),
           NumberAt(&G::PressureFactorIndex, 3, 0, 5, "PressureFactorIndex"),
           NumberAt(&G::CounterDenominator, 4, 0, 4, "CounterDenominator"),
           NumberAt(&G::CounterNumerator, 4, 4, 4, "CounterNumerator"), BigEndianAt(&G::Rollover, 5, 3, "Rollover"));

}  // namespace

GasExtendedStatus::GasExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : GasStatus(endpointType, std::move(rawData)) {
    // Must run in the body, after the field defaults are set, or they would overwrite the decoded
    // values.
    Layout.Decode(*this, RawData);
}

std::uint32_t GasExtendedStatus::EstimatedRollover() const { return Rollover; }

void GasExtendedStatus::Format() {
    Layout.Format(*this, [this] { GasStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
