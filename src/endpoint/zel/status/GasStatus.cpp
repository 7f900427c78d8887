#include "endpoint/zel/status/GasStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::SetFlag;

GasStatus::GasStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    CoveralRemoval = ReadFlag(RawData, 0, 1);
    ReverseFlow = ReadFlag(RawData, 0, 3);
    IndexChanged = ReadFlag(RawData, 1, 7);
}

void GasStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (CoveralRemoval) indicators.push_back(StatusIndicator::CoverRemoval);
    if (IndexChanged) indicators.push_back(StatusIndicator::IndexChanged);
    if (ReverseFlow) indicators.push_back(StatusIndicator::ReverseFlow);
    ZelStatus::CollectStatusIncators(indicators);
}

void GasStatus::Format() {
    StatusFields::RequireLength(RawData, 2);
    ZelStatus::Format();
    SetFlag(RawData, 0, 1, CoveralRemoval);
    SetFlag(RawData, 0, 3, ReverseFlow);
    SetFlag(RawData, 1, 7, IndexChanged);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
