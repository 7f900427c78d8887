#pragma once
// The Vor edition's status: one byte of endpoint type code (bits 0-2) and
// alarm flags, and for gas endpoints six more bytes of counter data.
#include <cstdint>
#include <vector>

#include "endpoint/common/Status.hpp"

namespace Varnok::Communication::Teskar::Vor {

class VorStatus : public Status {
public:
    // endpointType is the status byte's 3-bit type code, which becomes its
    // EndpointType. rawData must hold 1 or 7 bytes, otherwise "rawData".
    VorStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    // Derived by UpdateFromSerialNumber: an encoder endpoint raises NoUsage and Leak together.
    bool EncoderError = false;
    bool Leak = false;
    bool LowBattery = false;
    bool ReverseFlow = false;
    // A repeater's NoUsage of the 70 million serial range: no fresh reading.
    bool StaleReading = false;

    // Corrects the flags for the endpoint generation the serial number reveals.
    void UpdateFromSerialNumber(std::uint32_t serialNumber);

    std::uint32_t EstimatedRollover() const override;
    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    // Rewrites byte 0; an EncoderError is written as NoUsage and Leak both set.
    // A type without a code (Unknown) leaves bits 0-2 as they are.
    void Format() override;
};

class VorGasStatus : public VorStatus {
public:
    // rawData must hold 7 bytes, otherwise "rawData".
    VorGasStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    std::uint8_t CounterNumerator = 0;
    std::uint8_t CounterDenominator = 0;
    // Not carried by the bytes.
    std::uint8_t DriveCircleIndex = 0;
    std::uint32_t Rollover = 0;

    std::uint32_t EstimatedRollover() const override;
};

}  // namespace Varnok::Communication::Teskar::Vor
