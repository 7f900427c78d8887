#include "endpoint/zel/status/QXNStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::SetFlag;

QXNStatus::QXNStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    Leak = ReadFlag(RawData, 0, 5);
    IndexChanged = ReadFlag(RawData, 1, 7);
}

void QXNStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (Leak) indicators.push_back(StatusIndicator::Leak);
    if (IndexChanged) indicators.push_back(StatusIndicator::IndexChanged);
    ZelStatus::CollectStatusIncators(indicators);
}

void QXNStatus::Format() {
    StatusFields::RequireLength(RawData, 2);
    ZelStatus::Format();
    SetFlag(RawData, 0, 5, Leak);
    SetFlag(RawData, 1, 7, IndexChanged);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
