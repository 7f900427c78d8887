#include "endpoint/zel/ir/RadioCommands.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

MobilePowerLevelCommand::MobilePowerLevelCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t MobilePowerLevelCommand::Get() { return GetByte(GetMobilePowerLevelCommand); }

SetResponse MobilePowerLevelCommand::Set(uint8_t PowerByte) {
    return SetValue(SetMobilePowerLevelCommand, ByteBody(PowerByte));
}

FixedPowerLevelCommand::FixedPowerLevelCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t FixedPowerLevelCommand::Get() { return GetByte(GetFixedPowerLevelCommand); }

SetResponse FixedPowerLevelCommand::Set(uint8_t PowerByte) {
    return SetValue(SetFixedPowerLevelCommand, ByteBody(PowerByte));
}

NarrowbandPowerLevelCommand::NarrowbandPowerLevelCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t NarrowbandPowerLevelCommand::Get() { return GetByte(GetMessageType); }

SetResponse NarrowbandPowerLevelCommand::Set(uint8_t value) { return SetValue(SetMessageType, ByteBody(value)); }

MobileTransmitModeCommand::MobileTransmitModeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

Model::TransmitModeData MobileTransmitModeCommand::Get() {
    return Model::TransmitModeData(*Exchange(GetMessageType, 2));
}

SetResponse MobileTransmitModeCommand::Set(const Model::TransmitModeData& data) {
    return SetValue(SetMessageType, [&](IO::StreamBase& body) { data.WriteTo(body.BaseStream()); });
}

RFStatsCommand::RFStatsCommand(IRawCommunications& comLayer, Services::IClock& clock) : ZelIRCommand(comLayer, clock) {}

Model::RFStats RFStatsCommand::Get() { return Model::RFStats(*Exchange(GetRFStatsCommand, Model::RFStats::Size)); }

SetResponse RFStatsCommand::Set(const Model::RFStats& rfStats) {
    return SetValue(SetRFStatsCommand, [&](IO::StreamBase& body) { rfStats.WriteToStream(body.BaseStream()); });
}

RFConfigRegistersCommand::RFConfigRegistersCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

std::shared_ptr<IO::Stream> RFConfigRegistersCommand::Get() { return Exchange(GetRFConfigRegistersCommand, 0); }

SetResponse RFConfigRegistersCommand::Set(const std::shared_ptr<IO::Stream>& configRegisters) {
    if (!configRegisters) throw ArgumentNullException("configRegisters");
    if (configRegisters->Length() - configRegisters->Position() < static_cast<int64_t>(PayloadLength))
        throw ArgumentException("The stream holds fewer than 41 bytes from its position.", "configRegisters");
    std::vector<uint8_t> registers(PayloadLength);
    std::size_t filled = 0;
    while (filled < PayloadLength) {
        const auto read = configRegisters->Read(std::span<uint8_t>(registers).subspan(filled));
        if (read <= 0) throw ArgumentException("The stream ended before 41 bytes were read.", "configRegisters");
        filled += static_cast<std::size_t>(read);
    }
    return SetValue(SetRFConfigRegistersCommand, [&](IO::StreamBase& body) { body.Write(registers); });
}

RFVolatileConfigRegistersCommand::RFVolatileConfigRegistersCommand(IRawCommunications& comLayer,
                                                                   Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

std::shared_ptr<IO::Stream> RFVolatileConfigRegistersCommand::Get() {
    return Exchange(GetRFVolatileConfigRegistersCommand, 0);
}

SetResponse RFVolatileConfigRegistersCommand::Set(std::span<const uint8_t> data) {
    return SetValue(SetRFVolatileConfigRegistersCommand, [&](IO::StreamBase& body) { body.Write(data); });
}

RFPATableCommand::RFPATableCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

std::shared_ptr<IO::Stream> RFPATableCommand::Get() { return Exchange(GetRFPATableCommand, 0); }

SetResponse RFPATableCommand::Set(std::span<const uint8_t> rfPATable) {
    if (rfPATable.size() < TableLength)
        throw ArgumentException("The power amplifier table needs 8 bytes.", "rfPATable");
    return SetValue(SetRFPATableCommand, [&](IO::StreamBase& body) { body.Write(rfPATable.first(TableLength)); });
}

FrequencyCalibrationCommand::FrequencyCalibrationCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t FrequencyCalibrationCommand::Get() { return GetByte(GetMessageCommand); }

SetResponse FrequencyCalibrationCommand::Set(uint8_t value) { return SetValue(SetMessageCommand, ByteBody(value)); }

AssignedEndpointsCommand::AssignedEndpointsCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

std::vector<uint32_t> AssignedEndpointsCommand::Get() {
    auto reply = Exchange(GetMessageType, 0);
    if (reply->Length() % 4 != 0) throw Exception("Invalid list length");
    IO::LittleEndianStream reader(reply);
    std::vector<uint32_t> endpoints;
    while (reply->Position() < reply->Length()) endpoints.push_back(reader.ReadUInt32());
    return endpoints;
}

SetResponse AssignedEndpointsCommand::Set(std::span<const uint32_t> endpoints) {
    return SetValue(SetMessageType, [&](IO::StreamBase& body) {
        for (const uint32_t endpoint : endpoints) body.WriteUInt32(endpoint);
    });
}

RepeaterOperationalModeCommand::RepeaterOperationalModeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

Model::RepeaterOperationalMode RepeaterOperationalModeCommand::Get() {
    return static_cast<Model::RepeaterOperationalMode>(GetByte(GetMessageType));
}

SetResponse RepeaterOperationalModeCommand::Set(Model::RepeaterOperationalMode operationalMode) {
    return SetValue(SetMessageType, ByteBody(static_cast<uint8_t>(operationalMode)));
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
