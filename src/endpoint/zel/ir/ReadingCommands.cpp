#include "endpoint/zel/ir/ReadingCommands.hpp"

#include <array>
#include <utility>

#include "core/io/LittleEndianStream.hpp"
#include "endpoint/zel/ir/IRFlowRateResultParser.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

CurrentReadingCommand::CurrentReadingCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t CurrentReadingCommand::Get(Unit unit) { return GetUInt32(GetCurrentReading, UnitBody(unit)); }

SetResponse CurrentReadingCommand::Set(Unit unit, uint32_t currentReading) {
    return SetValue(SetCurrentReading, [&](IO::StreamBase& body) {
        body.WriteByte(static_cast<uint8_t>(unit));
        body.WriteUInt32(currentReading);
    });
}

MobileTimeSyncedReadingCommand::MobileTimeSyncedReadingCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t MobileTimeSyncedReadingCommand::Get(Unit unit) { return GetUInt32(GetMobileTimeSyncReading, UnitBody(unit)); }

ForceMeterReadCommand::ForceMeterReadCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t ForceMeterReadCommand::Get(Unit unit) {
    ZelExchangeSettings settings;
    settings.ReadAttempts = ReadAttempts;
    return GetUInt32(GetForceMeterReadCommand, UnitBody(unit), settings);
}

ExtendedStatusCommand::ExtendedStatusCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

std::shared_ptr<Status> ExtendedStatusCommand::Get(Unit unit) {
    auto reply = Exchange(GetExtendedStatusCommand, 0, UnitBody(unit));
    // A shorter body leaves the missing bytes 0.
    std::array<uint8_t, StatusLength> raw{};
    reply->Read(raw);
    return Parse(raw);
}

SetResponse ExtendedStatusCommand::Set(Unit unit, Status& data) {
    data.Format();
    return SetValue(SetExtendedStatusCommand, [&](IO::StreamBase& body) {
        body.WriteByte(static_cast<uint8_t>(unit));
        body.Write(data.RawData);
    });
}

std::shared_ptr<Status> ExtendedStatusCommand::Parse(std::span<const uint8_t> raw) { return Status::Parse(raw); }

BatteryFuelGaugeCommand::BatteryFuelGaugeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t BatteryFuelGaugeCommand::Get() { return GetUInt32(GetBatteryFuelGauge); }

SetResponse BatteryFuelGaugeCommand::Set(uint32_t fuelGauge) {
    return SetValue(SetBatteryFuelGauge, UInt32Body(fuelGauge));
}

TemperatureCommand::TemperatureCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t TemperatureCommand::Get() { return GetByte(GetTemperature); }

FlowRateStudyResultsCommand::FlowRateStudyResultsCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse FlowRateStudyResultsCommand::Start() { return SetValue(StartFlowRateStudy); }

Model::FlowRateResults FlowRateStudyResultsCommand::Get(Unit selectUnit) {
    auto reply = Exchange(GetFlowRateStudy, IRFlowRateResultParser::Size, UnitBody(selectUnit));
    IRFlowRateResultParser parser(*reply);
    return Model::FlowRateResults(parser);
}

NextScheduledTransmitTimeCommand::NextScheduledTransmitTimeCommand(IRawCommunications& comLayer,
                                                                   Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t NextScheduledTransmitTimeCommand::Get() { return GetUInt32(GetNextScheduledTRansmitTime); }

MobileTimeSleepCommand::MobileTimeSleepCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint32_t MobileTimeSleepCommand::Get() { return GetUInt32(GetMobileTimeSleepCommand); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
