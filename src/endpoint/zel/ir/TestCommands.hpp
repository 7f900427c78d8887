#pragma once
// Radio, power and gateway tests the endpoint runs on request.
#include <cstdint>
#include <memory>

#include "endpoint/zel/ir/ZelExchange.hpp"
#include "endpoint/zel/model/CommunicationTestDataBlock.hpp"
#include "endpoint/zel/model/CommunicationTestModeData.hpp"
#include "endpoint/zel/model/FCCTestData.hpp"
#include "endpoint/zel/model/RSSIandLinkData.hpp"
#include "endpoint/zel/model/ReceiveTestAsyncMessage.hpp"
#include "endpoint/zel/model/ReceiveTestData.hpp"
#include "endpoint/zel/model/TransmissionTest.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class TransmissionTestCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetTransmissionTestCommand = 0x80;

    explicit TransmissionTestCommand(IRawCommunications& comLayer,
                                     Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Set(const Model::TransmissionTest& data);
};

class ReceiveTestCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetReceiveTestCommand = 0x82;

    explicit ReceiveTestCommand(IRawCommunications& comLayer,
                                Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Set(const Model::ReceiveTestData& data);
    // Waits for the report a running receive test sends unasked: one short
    // reply of the test's own code carrying RSSI and link quality.
    Model::ReceiveTestAsyncMessage GetAsyncReply();
};

class LowPowerTestCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetLowPowerTestCommand = 0x84;

    explicit LowPowerTestCommand(IRawCommunications& comLayer,
                                 Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Set(uint8_t seconds);
};

class FCCTestCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetFCCTestCommand = 0x86;

    explicit FCCTestCommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Set(const Model::FCCTestData& data);
};

class RSSICommand : ZelIRCommand {
public:
    static constexpr uint8_t GetRSSICommand = 0x87;

    explicit RSSICommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance());
    Model::RSSIandLinkData Get();
};

class CommunicationsTestModeCommand : ZelIRCommand {
public:
    static constexpr uint8_t StartCommunicationsTestModeCommand = 0xF0;

    explicit CommunicationsTestModeCommand(IRawCommunications& comLayer,
                                           Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Start(const Model::CommunicationTestModeData& data);
};

class CommunicationTestDataCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetCommunicationTestDataCommand = 0xF2;

    explicit CommunicationTestDataCommand(IRawCommunications& comLayer,
                                          Services::IClock& clock = Services::SystemClock::Instance());
    Model::CommunicationTestDataBlock Get(uint16_t index);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
