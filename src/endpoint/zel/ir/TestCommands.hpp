#pragma once
// Radio, power and gateway tests the endpoint runs on request.
#include <cstdint>
#include <memory>

#include "endpoint/zel/ir/ZelValueCommand.hpp"
#include "endpoint/zel/model/CommunicationTestDataBlock.hpp"
#include "endpoint/zel/model/CommunicationTestModeData.hpp"
#include "endpoint/zel/model/FCCTestData.hpp"
#include "endpoint/zel/model/RSSIandLinkData.hpp"
#include "endpoint/zel/model/ReceiveTestAsyncMessage.hpp"
#include "endpoint/zel/model/ReceiveTestData.hpp"
#include "endpoint/zel/model/TransmissionTest.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// The test's seconds follow a zero byte.
struct ZelLowPowerTestSeconds {
    using Value = uint8_t;
    using Argument = uint8_t;
    static void Write(IO::StreamBase& body, uint8_t seconds) {
        body.WriteByte(0x00);
        body.WriteByte(seconds);
    }
};

using TransmissionTestCommand = ZelValueCommand<NoMessageType, 0x80, ZelRecord<Model::TransmissionTest>>;
using LowPowerTestCommand = ZelValueCommand<NoMessageType, 0x84, ZelLowPowerTestSeconds>;
// Sends the test type alone.
using FCCTestCommand = ZelValueCommand<NoMessageType, 0x86, ZelRecord<Model::FCCTestData>>;
using RSSICommand = ZelValueCommand<0x87, NoMessageType, ZelRecord<Model::RSSIandLinkData, 2>>;
// Get(index): the record of one test block.
using CommunicationTestDataCommand =
    ZelValueCommand<0xF2, NoMessageType,
                    ZelRecord<Model::CommunicationTestDataBlock, Model::CommunicationTestDataBlock::Size>, uint16_t>;

class ReceiveTestCommand : public ZelValueCommand<NoMessageType, 0x82, ZelRecord<Model::ReceiveTestData>> {
public:
    static constexpr uint8_t SetReceiveTestCommand = 0x82;

    using ZelValueCommand::ZelValueCommand;
    // Waits for the report a running receive test sends unasked: one short
    // reply of the test's own code carrying RSSI and link quality.
    Model::ReceiveTestAsyncMessage GetAsyncReply();
};

class CommunicationsTestModeCommand
    : ZelValueCommand<NoMessageType, 0xF0, ZelRecord<Model::CommunicationTestModeData>> {
public:
    using ZelValueCommand::ZelValueCommand;
    SetResponse Start(const Model::CommunicationTestModeData& data) { return Set(data); }
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
