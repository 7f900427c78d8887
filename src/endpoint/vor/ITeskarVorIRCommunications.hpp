/*
 * Declares the reads, writes and radio switches that a caller can ask of an endpoint, and holds no
 * state of its own. GetProfileReads takes the interval and the roll-over as arguments instead of
 * fetching them, so a caller obtains them first, for example from GetProfileInterval and
 * GetReadingRollover.
 */
#pragma once
// The Vor edition's whole vocabulary over the infrared head.
#include <cstdint>
#include <memory>

#include "core/IDisposable.hpp"
#include "core/services/IProgressReporter.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "endpoint/vor/VorProfileFrame.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "endpoint/zel/ir/OperatingMode.hpp"

namespace Varnok::Communication::Teskar {

class ITeskarVorIRCommunications : public IDisposable {
public:
    ~ITeskarVorIRCommunications() override = default;

    // The serial number matters as well as the type: the same control byte is decoded differently
    // for GasIntegral from serial number 80000000 on.
    virtual OperatingMode GetOperatingMode(EndpointType endpointType, uint32_t serialNumber) = 0;
    virtual bool GetProfilingAbility() = 0;
    virtual uint16_t GetProfileInterval() = 0;
    virtual Vor::VorProfileReads GetProfileReads(int32_t days, uint16_t interval, int32_t rollOver) = 0;
    // days -1: everything the endpoint holds.
    virtual Vor::VorProfileReads GetProfileReads(int32_t days, uint16_t interval, int32_t rollOver,
                                                 Services::IProgressReporter& reporter) = 0;
    virtual uint16_t GetProfileReadsCount() = 0;
    // The type decides the width of the result: 32 bits for YKT, 24 bits otherwise.
    virtual uint32_t GetReading(EndpointType endpointType) = 0;
    virtual uint8_t GetReadingRatioDenominator() = 0;
    virtual uint8_t GetReadingRatioNumerator() = 0;
    virtual uint32_t GetReadingRollover() = 0;
    virtual uint32_t GetSerialNumber(EndpointType endpointType) = 0;
    virtual std::shared_ptr<Vor::VorStatus> GetStatus() = 0;
    virtual void PauseRadio() = 0;
    // The interval is in minutes and is stored in 12 bits, so it must not exceed 4095.
    virtual void SetProfileInterval(uint16_t interval) = 0;
    virtual void SetReading(uint32_t reading, EndpointType endpointType) = 0;
    virtual void SetReadingRatioDenominator(uint8_t denominator) = 0;
    virtual void SetReadingRatioNumerator(uint8_t numerator) = 0;
    virtual void SetReadingRollover(uint32_t rollover) = 0;
    virtual void SetStatus(uint8_t status) = 0;
    virtual void StartRadio() = 0;
    // The minutes are not sent: the endpoint keeps its own duration.
    virtual void StartHighPower(int32_t minutes) = 0;
    virtual void StopRadio() = 0;
};

}  // namespace Varnok::Communication::Teskar
