#include "endpoint/zel/status/KPXStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::SetFlag;

KPXStatus::KPXStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    EncoderError = ReadFlag(RawData, 0, 1);
    ReverseFlow = ReadFlag(RawData, 0, 3);
    Leak = ReadFlag(RawData, 0, 5);
    BadEncoder = ReadFlag(RawData, 1, 7);
}

void KPXStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (BadEncoder) indicators.push_back(StatusIndicator::BadEncoder);
    if (EncoderError) indicators.push_back(StatusIndicator::EncoderError);
    if (Leak) indicators.push_back(StatusIndicator::Leak);
    if (ReverseFlow) indicators.push_back(StatusIndicator::ReverseFlow);
    ZelStatus::CollectStatusIncators(indicators);
}

void KPXStatus::Format() {
    StatusFields::RequireLength(RawData, 2);
    ZelStatus::Format();
    SetFlag(RawData, 0, 1, EncoderError);
    SetFlag(RawData, 0, 3, ReverseFlow);
    SetFlag(RawData, 0, 5, Leak);
    SetFlag(RawData, 1, 7, BadEncoder);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
