#include "endpoint/zel/status/ZelStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::SetFlag;

namespace {

std::vector<std::uint8_t> CheckLength(std::vector<std::uint8_t> rawData) {
    const auto size = rawData.size();
    if (size != 2 && size != 3 && size != 10) throw ArgumentException("rawData", "rawData");
    return rawData;
}

}  // namespace

ZelStatus::ZelStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : Status(endpointType, CheckLength(std::move(rawData))) {
    Programmed = ReadFlag(RawData, 0, 0);
    Tamper = ReadFlag(RawData, 0, 2);
    NoUsage = ReadFlag(RawData, 0, 4);
    MobileModeIndicator = ReadFlag(RawData, 0, 6);
    LowBattery = ReadFlag(RawData, 0, 7);
}

void ZelStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (LowBattery) indicators.push_back(StatusIndicator::LowBattery);
    if (MobileModeIndicator) indicators.push_back(StatusIndicator::MobileModeOn);
    if (Programmed) indicators.push_back(StatusIndicator::Programmed);
    Status::CollectStatusIncators(indicators);
}

// The endpoint type in byte 1 is the device's own and is never written.
void ZelStatus::Format() {
    StatusFields::RequireLength(RawData, 1);
    Status::Format();
    SetFlag(RawData, 0, 0, Programmed);
    SetFlag(RawData, 0, 2, Tamper);
    SetFlag(RawData, 0, 4, NoUsage);
    SetFlag(RawData, 0, 6, MobileModeIndicator);
    SetFlag(RawData, 0, 7, LowBattery);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
