#include "endpoint/zel/status/XLCDStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::SetFlag;

XLCDStatus::XLCDStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : ZelStatus(endpointType, std::move(rawData)) {
    EncoderError = ReadFlag(RawData, 0, 1);
    ReverseFlow = ReadFlag(RawData, 0, 3);
    Leak = ReadFlag(RawData, 0, 5);
    BadEncoder = ReadFlag(RawData, 1, 7);
    // In a 10-byte status byte 2 is the meter size; the flags sit in byte 9.
    if (RawData.size() == 3) {
        EncoderRemoval = ReadFlag(RawData, 2, 0);
        EncoderTemperature = ReadFlag(RawData, 2, 1);
        EncoderEndOfLife = ReadFlag(RawData, 2, 2);
        EncoderProgrammed = ReadFlag(RawData, 2, 6);
        EncoderTamper = ReadFlag(RawData, 2, 7);
    }
}

std::uint32_t XLCDStatus::EstimatedRollover() const { return 100'000'000; }

void XLCDStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (ReverseFlow) indicators.push_back(StatusIndicator::ReverseFlow);
    if (Leak) indicators.push_back(StatusIndicator::Leak);
    // The register signals its errors through the bad-encoder bit.
    if (BadEncoder) indicators.push_back(StatusIndicator::EncoderError);
    if (EncoderEndOfLife) indicators.push_back(StatusIndicator::EncoderEndOfLife);
    if (EncoderProgrammed) indicators.push_back(StatusIndicator::EncoderProgramAlarm);
    ZelStatus::CollectStatusIncators(indicators);
}

void XLCDStatus::Format() {
    StatusFields::RequireLength(RawData, 2);
    ZelStatus::Format();
    SetFlag(RawData, 0, 1, EncoderError);
    SetFlag(RawData, 0, 3, ReverseFlow);
    SetFlag(RawData, 0, 5, Leak);
    SetFlag(RawData, 1, 7, BadEncoder);
    if (RawData.size() == 3) WriteEncoderFlags(2);
}

void XLCDStatus::WriteEncoderFlags(std::int32_t at) {
    SetFlag(RawData, at, 0, EncoderRemoval);
    SetFlag(RawData, at, 1, EncoderTemperature);
    SetFlag(RawData, at, 2, EncoderEndOfLife);
    SetFlag(RawData, at, 3, NoUsage);
    SetFlag(RawData, at, 4, ReverseFlow);
    SetFlag(RawData, at, 5, Leak);
    SetFlag(RawData, at, 6, EncoderProgrammed);
    SetFlag(RawData, at, 7, EncoderTamper);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
