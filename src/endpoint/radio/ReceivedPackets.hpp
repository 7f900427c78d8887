/*
 * Turns raw frames from the transceiver into typed packets for a handler. A Zel or Vor frame
 * enters through Signal, which passes its packets on as shared pointers to the common base. The
 * base holds the header fields, the raw frame and a shared read position, and a derived packet
 * reads its own fields on from that position, so the order of construction decides which bytes it
 * gets. Dual frames are split by the CreateDual functions, which return a list in place of a
 * single packet.
 */
#pragma once
// Packets made of the transceiver's frames: the base with the frame's header
// fields, one class per Zel message type, the Vor broadcast and keep-alives.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"
#include "endpoint/zel/model/FixedConfiguration.hpp"
#include "endpoint/zel/model/FlowRateResults.hpp"
#include "endpoint/zel/model/IFlowRateResultParser.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "endpoint/zel/model/NetworkPingDetail.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar {

// Declared ahead because the two aliases below name it, and the class in turn uses both aliases in
// its own signatures.
class ParsedTransceiverReceivedPacket;
using PacketPtr = std::shared_ptr<ParsedTransceiverReceivedPacket>;
using PacketHandler = std::function<void(const PacketPtr&)>;

// Handlers receive the base type, so one that needs the fields of a derived class has to cast
// down. The virtual destructor makes the type polymorphic, which std::dynamic_pointer_cast
// requires.
class ParsedTransceiverReceivedPacket {
public:
    // There is no default constructor, so a new packet starts from a frame, and the frame's type
    // picks the overload. Being explicit, none of them lets a frame pointer turn into a packet
    // unasked.
    explicit ParsedTransceiverReceivedPacket(const std::shared_ptr<Zel::RF::ZelFramingPacket>& rawPacket);
    explicit ParsedTransceiverReceivedPacket(const std::shared_ptr<Vor::RF::VorFramingPacket>& rawPacket);
    explicit ParsedTransceiverReceivedPacket(const std::shared_ptr<KeepAliveFramingPacket>& rawPacket);
    virtual ~ParsedTransceiverReceivedPacket() = default;

    uint8_t Checksum = 0;
    uint32_t Destination = 0;
    int32_t Length = 0;
    uint8_t MessageType = 0;
    DateTime PacketReceived;
    // Held as the common frame base, so code that wants Zel or Vor details must cast. Shared
    // ownership keeps the frame alive for as long as the packet refers to it.
    std::shared_ptr<Scanning::FramingPacket> RawPacket;
    uint8_t ReceiveChannel = 0;
    // Empty by default, which keeps a missing signal strength apart from a real 0. An example of
    // RssiFromRaw's rounding: raw 0xF5 is −11 as a signed byte, −5.5 − 90 is −95.5, and the result
    // is −95.
    std::optional<int16_t> RSSI;
    // AdujstSerialNumber treats an even number and the odd one above it as a pair: 1001 becomes
    // 1000 with isFirst true, and 1000 becomes 1001 with it false. Numbers already on the right
    // side stay as they are.
    uint32_t Source = 0;

    // isFirst: an odd Source goes down by one; otherwise an even one goes up.
    ParsedTransceiverReceivedPacket& AdujstSerialNumber(bool isFirst);

    // The packets of a Zel frame, by its message type, each to receivedHandler in order.
    static void Signal(const std::shared_ptr<Zel::RF::ZelFramingPacket>& packet, const PacketHandler& receivedHandler);
    // The overload is chosen at compile time, so a pointer typed as the common FramingPacket fits
    // neither and must be cast first.
    static void Signal(const std::shared_ptr<Vor::RF::VorFramingPacket>& packet, const PacketHandler& receivedHandler);
    // Gives a lone packet the list form that the CreateDual functions return, so one loop can
    // serve both. A null packet is not dropped: the list then holds one null element.
    static std::vector<PacketPtr> WrapEnumerable(PacketPtr packet) { return {std::move(packet)}; }
    // Whether the creator table has an entry of its own for the type.
    static bool HasCreator(uint8_t messageType);
    // dBm of a raw signal byte: signed byte × 0.5 − 90, truncated toward zero.
    static int16_t RssiFromRaw(uint8_t raw);

protected:
    // The frame's payload, read on from where the previous packet stopped.
    IO::LittleEndianStream& Reader();

private:
    // Shared so that packets cut from one frame can advance a single position: if the first reads
    // 10 bytes, the second begins at offset 10.
    std::shared_ptr<IO::LittleEndianStream> reader_;
};

// Adds no fields, so the type itself is what tells a handler that a keep-alive came.
class KeepAliveReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit KeepAliveReceivedPacket(const std::shared_ptr<KeepAliveFramingPacket>& framingPacket)
        : ParsedTransceiverReceivedPacket(framingPacket) {}
};

// Can be built from a Zel or a Vor frame, so a handler reads CurrentReading the same way for both.
// The dual form exists for Zel frames alone.
class MobileMessageReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit MobileMessageReceivedPacket(const std::shared_ptr<Zel::RF::ZelFramingPacket>& rawPacket);
    explicit MobileMessageReceivedPacket(const std::shared_ptr<Vor::RF::VorFramingPacket>& rawPacket);
    static std::vector<PacketPtr> CreateDual(const std::shared_ptr<Zel::RF::ZelFramingPacket>& frame);

    uint32_t CurrentReading = 0;
    // Empty means that no midnight value was stored, which a plain 0 could not express.
    std::optional<uint32_t> MidnightReading;
    // Null unless a constructor sets it, so test it before use. The type is qualified because the
    // member has the same name.
    std::shared_ptr<Teskar::Status> Status;
    bool IsGen2() const { return MessageType == 0x57 || MessageType == 0x67; }
};

namespace Zel::RF {

using ZelFrame = std::shared_ptr<ZelFramingPacket>;

class CommandAcknowledgeReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit CommandAcknowledgeReceivedPacket(const ZelFrame& frame);
    CommandAcknowledgeReceivedPacket(const ZelFrame& frame, uint8_t acknowledgedMessageType);
    uint8_t AcknowledgedMessageType = 0;
    // Starts as the good answer, so a constructor must store the received value here, or a refusal
    // would read as success.
    Model::AcknowledgementResponse Response = Model::AcknowledgementResponse::Acknowledged;
};

class TransceiverAcknowledgeReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit TransceiverAcknowledgeReceivedPacket(const ZelFrame& frame);
    Model::TransceiverAcknowledgementResponse Response = Model::TransceiverAcknowledgementResponse::Ok;
};

class TransceiverFirmwareVersionReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit TransceiverFirmwareVersionReceivedPacket(const ZelFrame& frame);
    uint8_t MajorVersion = 0;
    uint8_t MinorVersion = 0;
    uint32_t AvaliableMemory = 0;
    std::string ToString() const;
};

class CommunicationsEchoReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit CommunicationsEchoReceivedPacket(const ZelFrame& frame);
    uint8_t TransmissionChannel = 0;
    uint8_t GatewayRSSI = 0;
    uint8_t EndpointCC1101RSSI = 0;
    uint8_t EndpointLQI = 0;
    uint16_t GatewayFlags = 0;
};

class EnhancedGatewayPingReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit EnhancedGatewayPingReceivedPacket(const ZelFrame& frame);
    std::vector<Model::NetworkPingDetail> Responses;
};

class DiscoveryModeGatewaysHeardReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit DiscoveryModeGatewaysHeardReceivedPacket(const ZelFrame& frame);
    std::vector<uint32_t> GatewaysHeard;
};

class DiscoveryModeReadyToStartReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit DiscoveryModeReadyToStartReceivedPacket(const ZelFrame& frame);
    uint8_t MessageCountdown = 0;
};

// In a dual frame the radio trailer comes once, after the status bytes of both packets. The first
// is therefore built with readRssi false, and the second reads the trailer and fills in the first
// through other.
class ExtendedStatusReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    // readRssi: the radio trailer follows the status bytes; other: a first
    // packet of a dual frame that gets the trailer copied in.
    ExtendedStatusReceivedPacket(const ZelFrame& frame, bool readRssi = true,
                                 ExtendedStatusReceivedPacket* other = nullptr);
    static std::vector<PacketPtr> CreateDual(const ZelFrame& frame);
    uint8_t CC1101RSSI = 0;
    std::shared_ptr<Teskar::Status> Status;
    uint8_t LQI = 0;
};

// Here readTail and other play the parts that readRssi and other play in the base. No member keeps
// other, so that packet need only live through the constructor call.
class Gen2ExtendedStatusReceivedPacket : public ExtendedStatusReceivedPacket {
public:
    Gen2ExtendedStatusReceivedPacket(const ZelFrame& frame, bool readTail = true,
                                     Gen2ExtendedStatusReceivedPacket* other = nullptr);
    // Has its own name because the inherited CreateDual can still be called through this class and
    // is a different function.
    static std::vector<PacketPtr> CreateDualGen2(const ZelFrame& frame);
    uint8_t FunctionalCodeType = 0;
    uint8_t ProductCode = 0;
};

// In a dual frame the first packet must be built before the second, as the second takes its block
// number from the first.
class IntervalHistoryReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    // other: the first packet of a dual frame, whose block number is taken.
    explicit IntervalHistoryReceivedPacket(const ZelFrame& frame, IntervalHistoryReceivedPacket* other = nullptr);
    static std::vector<PacketPtr> CreateDual(const ZelFrame& frame);
    std::shared_ptr<Model::HistoryBlock> Block;
};

class DailyHistoryReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit DailyHistoryReceivedPacket(const ZelFrame& frame, DailyHistoryReceivedPacket* other = nullptr);
    static std::vector<PacketPtr> CreateDual(const ZelFrame& frame);
    std::shared_ptr<Model::HistoryBlock> Block;
};

class GPSCoordinatesReceivePacket : public ParsedTransceiverReceivedPacket {
public:
    explicit GPSCoordinatesReceivePacket(const ZelFrame& frame);
    Teskar::GPSCoordinates GPSCoordinates;
};

// Start time u32 device time, then intervals, minimum, maximum (u16) and total (u32).
class RFSingleFlowRateResultParser : public IFlowRateResultParser {
public:
    // Keeps a reference, so the stream must outlive the parser. Parse reads from the current
    // position, which must already stand at the start time.
    explicit RFSingleFlowRateResultParser(IO::StreamBase& stream) : stream_(stream) {}
    void Parse(Model::FlowRateResults& results) override;

private:
    IO::StreamBase& stream_;
};

// As the single parser with the start time given.
class RFDualFlowRateResultParser : public IFlowRateResultParser {
public:
    // The start time is copied but the stream is only referenced. With no start time to read,
    // parsing begins at the intervals, 4 bytes less than in the single form.
    RFDualFlowRateResultParser(IO::StreamBase& stream, DateTime startTime) : stream_(stream), startTime_(startTime) {}
    void Parse(Model::FlowRateResults& results) override;

private:
    IO::StreamBase& stream_;
    DateTime startTime_;
};

class FlowRateResultsReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit FlowRateResultsReceivedPacket(const ZelFrame& frame);
    // For a start time that is known beforehand, to match the dual parser.
    FlowRateResultsReceivedPacket(const ZelFrame& frame, DateTime startTime);
    static std::vector<PacketPtr> CreateDual(const ZelFrame& frame);
    Model::FlowRateResults FlowRateResults;
};

VARNOK_ENUM(ValveMessageType, std::uint8_t, Status = 0, Actuation = 1, SetMaintenanceIntervalRespose = 2);

// One class serves the reply kinds of ValveMessageType. Look at ResponseId before the other
// fields: a number that the reply did not fill keeps its initial 0, which looks like a real value.
class ValveReplyResponsePacket : public ParsedTransceiverReceivedPacket {
public:
    explicit ValveReplyResponsePacket(const ZelFrame& frame);
    bool ValveActuating = false;
    uint32_t ValveSerialNumber = 0;
    uint16_t ValveFirmwareVersion = 0;
    uint16_t ValveFirmwareVersionCommit = 0;
    uint8_t ValveHardwareVersion = 0;
    uint8_t ValvePosition = 0;
    uint16_t ValveStrokeCount = 0;
    uint16_t ValveStatus = 0;
    uint8_t EndpointValveStatus = 0;
    uint32_t ValveBatteryConsumption = 0;
    DateTime ValveMovementTime;
    uint32_t ValveMaintenanceInterval = 0;
    ValveMessageType ResponseId = ValveMessageType::Status;
};

class FirmwareUpgradeReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit FirmwareUpgradeReceivedPacket(const ZelFrame& frame);
    uint16_t BlockIndex = 0;
    Model::FirmwareUpgradeResponse Response = Model::FirmwareUpgradeResponse::Acknowledge;
};

class FirmwareVersionReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit FirmwareVersionReceivedPacket(const ZelFrame& frame);
    Model::FirmwareVersion Version;
};

class FixedConfigurationReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit FixedConfigurationReceivedPacket(const ZelFrame& frame);
    // Shared, so a caller can keep the configuration after the packet is gone. It is null if none
    // was stored.
    std::shared_ptr<Model::FixedConfiguration> FixedConfiguration;
};

class MobileConfigurationReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit MobileConfigurationReceivedPacket(const ZelFrame& frame);
    std::shared_ptr<Model::MobileConfiguration> MobileConfiguration;
};

class CalibrationReceivedPacket : public ParsedTransceiverReceivedPacket {
public:
    explicit CalibrationReceivedPacket(const ZelFrame& frame);
    uint8_t Calibration = 0;
};

}  // namespace Zel::RF

}  // namespace Varnok::Communication::Teskar
