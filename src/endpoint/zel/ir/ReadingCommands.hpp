#pragma once
// The meter reading, the status and the measurements the endpoint keeps.
#include <cstdint>
#include <memory>
#include <span>

#include "endpoint/common/Status.hpp"
#include "endpoint/zel/ir/IRFlowRateResultParser.hpp"
#include "endpoint/zel/ir/ZelValueCommand.hpp"
#include "endpoint/zel/model/FlowRateResults.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

using CurrentReadingCommand = ZelValueCommand<0x0F, 0x10, ZelValue<uint32_t>, Unit>;
// The reading taken at the last mobile time-sync point.
using MobileTimeSyncedReadingCommand = ZelValueCommand<0x11, NoMessageType, ZelValue<uint32_t>, Unit>;
// Makes the endpoint read its encoder now; the read takes a while, hence three read attempts.
using ForceMeterReadCommand =
    ZelValueCommand<0x60, NoMessageType, ZelValue<uint32_t>, Unit, ReadAttempts<3>>;
using BatteryFuelGaugeCommand = ZelValueCommand<0x51, 0x52, ZelValue<uint32_t>>;
using TemperatureCommand = ZelValueCommand<0x53, NoMessageType, ZelValue<uint8_t>>;
using NextScheduledTransmitTimeCommand = ZelValueCommand<0x57, NoMessageType, ZelValue<uint32_t>>;
using MobileTimeSleepCommand = ZelValueCommand<0x5B, NoMessageType, ZelValue<uint32_t>>;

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

// The study's results as the infrared reply carries them; the record derives its end time.
struct ZelFlowRateResults {
    using Value = Model::FlowRateResults;
    using Argument = const Value&;
    static constexpr std::size_t Size = IRFlowRateResultParser::Size;

    static Value Read(const std::shared_ptr<IO::Stream>& body) {
        IRFlowRateResultParser parser(*body);
        return Model::FlowRateResults(parser);
    }
};

// Starts a week-long flow-rate study and reads its results.
class FlowRateStudyResultsCommand : public ZelValueCommand<0x55, NoMessageType, ZelFlowRateResults, Unit> {
public:
    static constexpr uint8_t StartFlowRateStudy = 0x54;
    static constexpr uint8_t GetFlowRateStudy = 0x55;

    using ZelValueCommand::ZelValueCommand;
    SetResponse Start() { return SetValue(StartFlowRateStudy); }
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
