#pragma once
// The meter reading, the status and the measurements the endpoint keeps.
#include <cstdint>
#include <memory>
#include <span>

#include "endpoint/common/Status.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"
#include "endpoint/zel/model/FlowRateResults.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class CurrentReadingCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetCurrentReading = 0x0F;
    static constexpr uint8_t SetCurrentReading = 0x10;

    explicit CurrentReadingCommand(IRawCommunications& comLayer,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get(Unit unit);
    SetResponse Set(Unit unit, uint32_t currentReading);
};

// The reading taken at the last mobile time-sync point.
class MobileTimeSyncedReadingCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMobileTimeSyncReading = 0x11;

    explicit MobileTimeSyncedReadingCommand(IRawCommunications& comLayer,
                                            Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get(Unit unit);
};

// Makes the endpoint read its encoder now; the read takes a while, hence three read attempts.
class ForceMeterReadCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetForceMeterReadCommand = 0x60;
    static constexpr int32_t ReadAttempts = 3;

    explicit ForceMeterReadCommand(IRawCommunications& comLayer,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get(Unit unit);
};

// The 10-byte extended status; the layout follows from the endpoint type it holds.
class ExtendedStatusCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetExtendedStatusCommand = 0x13;
    static constexpr uint8_t SetExtendedStatusCommand = 0x14;
    static constexpr std::size_t StatusLength = 10;

    explicit ExtendedStatusCommand(IRawCommunications& comLayer,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    virtual ~ExtendedStatusCommand() = default;

    std::shared_ptr<Status> Get(Unit unit = Unit::First);
    // Refreshes the status's bytes from its fields first.
    SetResponse Set(Unit unit, Status& data);

protected:
    virtual std::shared_ptr<Status> Parse(std::span<const uint8_t> raw);
};

class BatteryFuelGaugeCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetBatteryFuelGauge = 0x51;
    static constexpr uint8_t SetBatteryFuelGauge = 0x52;

    explicit BatteryFuelGaugeCommand(IRawCommunications& comLayer,
                                     Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get();
    SetResponse Set(uint32_t fuelGauge);
};

class TemperatureCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetTemperature = 0x53;

    explicit TemperatureCommand(IRawCommunications& comLayer,
                                Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
};

// Starts a week-long flow-rate study and reads its results.
class FlowRateStudyResultsCommand : ZelIRCommand {
public:
    static constexpr uint8_t StartFlowRateStudy = 0x54;
    static constexpr uint8_t GetFlowRateStudy = 0x55;

    explicit FlowRateStudyResultsCommand(IRawCommunications& comLayer,
                                         Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Start();
    Model::FlowRateResults Get(Unit selectUnit);
};

class NextScheduledTransmitTimeCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetNextScheduledTRansmitTime = 0x57;

    explicit NextScheduledTransmitTimeCommand(IRawCommunications& comLayer,
                                              Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get();
};

class MobileTimeSleepCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMobileTimeSleepCommand = 0x5B;

    explicit MobileTimeSleepCommand(IRawCommunications& comLayer,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    uint32_t Get();
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
