#include "endpoint/zel/ir/TestCommands.hpp"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

TransmissionTestCommand::TransmissionTestCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse TransmissionTestCommand::Set(const Model::TransmissionTest& data) {
    return SetValue(SetTransmissionTestCommand, [&](IO::StreamBase& body) { data.WriteTo(body.BaseStream()); });
}

ReceiveTestCommand::ReceiveTestCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse ReceiveTestCommand::Set(const Model::ReceiveTestData& data) {
    return SetValue(SetReceiveTestCommand, [&](IO::StreamBase& body) { data.WriteTo(body.BaseStream()); });
}

Model::ReceiveTestAsyncMessage ReceiveTestCommand::GetAsyncReply() {
    std::vector<uint8_t> payload;
    {
        std::lock_guard<Varnok::Locker> guard(comLayer.Locker());
        Requests::IRResponseReader reader(comLayer, TeskarZelIRRequest::ResponseHeader, 1, clock);
        payload = reader.ReadResponse();
    }
    const Requests::IRResponse response(std::move(payload));
    if (response.MessageType() != SetReceiveTestCommand)
        throw Exception(fmt::format("Response message type mismatch expected {:02X}", SetReceiveTestCommand));
    auto body = response.GetResponseStream();
    ZelExchange::RequireLength(*body, SetReceiveTestCommand, 2);
    return Model::ReceiveTestAsyncMessage(*body);
}

LowPowerTestCommand::LowPowerTestCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse LowPowerTestCommand::Set(uint8_t seconds) {
    return SetValue(SetLowPowerTestCommand, [seconds](IO::StreamBase& body) {
        body.WriteByte(0x00);
        body.WriteByte(seconds);
    });
}

FCCTestCommand::FCCTestCommand(IRawCommunications& comLayer, Services::IClock& clock) : ZelIRCommand(comLayer, clock) {}

SetResponse FCCTestCommand::Set(const Model::FCCTestData& data) {
    return SetValue(SetFCCTestCommand, [&](IO::StreamBase& body) { data.WriteTo(body.BaseStream()); });
}

RSSICommand::RSSICommand(IRawCommunications& comLayer, Services::IClock& clock) : ZelIRCommand(comLayer, clock) {}

Model::RSSIandLinkData RSSICommand::Get() { return Model::RSSIandLinkData(*Exchange(GetRSSICommand, 2)); }

CommunicationsTestModeCommand::CommunicationsTestModeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse CommunicationsTestModeCommand::Start(const Model::CommunicationTestModeData& data) {
    return SetValue(StartCommunicationsTestModeCommand, [&](IO::StreamBase& body) { data.WriteTo(body.BaseStream()); });
}

CommunicationTestDataCommand::CommunicationTestDataCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

Model::CommunicationTestDataBlock CommunicationTestDataCommand::Get(uint16_t index) {
    auto reply = Exchange(GetCommunicationTestDataCommand, Model::CommunicationTestDataBlock::Size, UInt16Body(index));
    return Model::CommunicationTestDataBlock(*reply);
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
