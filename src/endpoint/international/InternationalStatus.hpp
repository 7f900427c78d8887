#pragma once
// The international edition's 10-byte extended status: alarm flags of its
// own order in byte 0, meter size and M-Bus unit in bytes 2 and 3, and the
// attached encoder's fields in the rest.
#include <cstdint>
#include <optional>
#include <vector>

#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/international/InternationalEnumerations.hpp"

namespace Varnok::Communication::Teskar {

class InternationalStatus : public Status {
public:
    // Any length but 10: ArgumentException "Length must be 10" naming "rawData".
    InternationalStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool BadEncoder = false;
    bool Leak = false;
    bool LowBattery = false;
    bool Overflow = false;
    bool ReverseFlow = false;
    Teskar::MeterSizeAndType MeterSizeAndType = Teskar::MeterSizeAndType::NotSet;
    InternationalUnitOfMeasure UnitOfMeasure = InternationalUnitOfMeasure::Energy1h;

    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    // Byte 0 but bit 1, byte 2 bits 0-5 and byte 3; the type code stays.
    void Format() override;
};

// Type code 3: an encoder register with a display.
class XLCDInternationalExtendedStatus : public InternationalStatus {
public:
    XLCDInternationalExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool EncoderError = false;
    // 4 to 10 when reported; Format leaves the code alone when absent.
    std::optional<std::uint8_t> Dials;
    // 24 bits.
    std::uint32_t ReverseFlowTotal = 0;
    std::int8_t FlowRate = 0;
    bool EncoderRemoval = false;
    bool EncoderTemperature = false;
    bool EncoderEndOfLife = false;
    bool EncoderProgrammed = false;
    bool EncoderTamper = false;

    std::uint32_t EstimatedRollover() const override;
    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

// Type code 1: an OMS, OBIS or EDIS encoder.
class QRVInternationalExtendedStatus : public InternationalStatus {
public:
    QRVInternationalExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool EncoderError = false;
    // 0 when the endpoint reports none.
    InternationalEncoderType EncoderType = static_cast<InternationalEncoderType>(0);
    InternationalMedium Medium = InternationalMedium::Water;
    InternationalEncoderProtocol EncoderProtocol = static_cast<InternationalEncoderProtocol>(0);

    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar
