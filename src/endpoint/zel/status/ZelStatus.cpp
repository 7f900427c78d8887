#include "endpoint/zel/status/ZelStatus.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

// Tamper and NoUsage show through the base, which tells a gas endpoint's
// tamper apart. The endpoint type in byte 1 is the device's own and is never written.
constexpr auto Layout = Fields(FlagAt(&ZelStatus::LowBattery, 0, 7, SI::LowBattery),
                               FlagAt(&ZelStatus::MobileModeIndicator, 0, 6, SI::MobileModeOn),
                               FlagAt(&ZelStatus::Programmed, 0, 0, SI::Programmed),  //
                               FlagAt(&Status::Tamper, 0, 2), FlagAt(&Status::NoUsage, 0, 4));

std::vector<std::uint8_t> CheckLength(std::vector<std::uint8_t> rawData) {
    const auto size = rawData.size();
    if (size != 2 && size != 3 && size != 10) throw ArgumentException("rawData", "rawData");
    return rawData;
}

}  // namespace

ZelStatus::ZelStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : Status(endpointType, CheckLength(std::move(rawData))) {
    Layout.Decode(*this, RawData);
}

void ZelStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    Layout.Collect(*this, indicators);
    Status::CollectStatusIncators(indicators);
}

void ZelStatus::Format() {
    Layout.Format(*this, [this] { Status::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
