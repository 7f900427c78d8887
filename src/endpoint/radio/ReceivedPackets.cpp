/*
 * Turns radio frames into typed packets and hands them to a handler. Signal looks up a Zel frame's
 * message type in a table of creators and falls back to the plain base packet, while a Vor frame
 * always becomes a mobile message. The base constructor copies the frame's fields and opens a
 * little-endian reader on its payload; the derived constructor then reads its own fields in wire
 * order, so moving one read shifts all that follow. Creators for dual frames build two packets
 * over the same payload stream, the second reading on from where the first stopped, and give them
 * an even and an odd serial number.
 */
#include "endpoint/radio/ReceivedPackets.hpp"

#include <fmt/format.h>

#include <cmath>
#include <unordered_map>

#include "endpoint/common/TeskarTime.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"

namespace Varnok::Communication::Teskar {

using Zel::RF::ZelFramingPacket;

ParsedTransceiverReceivedPacket::ParsedTransceiverReceivedPacket(const std::shared_ptr<ZelFramingPacket>& rawPacket)
    : Checksum(rawPacket->Checksum),
      Destination(rawPacket->Destination),
      Length(rawPacket->Length),
      MessageType(rawPacket->MessageType),
      PacketReceived(rawPacket->PacketReceived),
      RawPacket(rawPacket),
      ReceiveChannel(rawPacket->ReceiveChannel),
      RSSI(RssiFromRaw(rawPacket->RSSI)),
      Source(rawPacket->Source) {
    // A Zel frame rejected for its short length never gets a payload, so reader_ may stay empty
    // here; Reader() covers that case.
    if (rawPacket->Payload) reader_ = std::make_shared<IO::LittleEndianStream>(rawPacket->Payload);
}

// A Vor frame has no destination, message type or checksum field to copy, so those members keep
// their defaults. The serial number sits inside the payload and is set by
// MobileMessageReceivedPacket.
ParsedTransceiverReceivedPacket::ParsedTransceiverReceivedPacket(
    const std::shared_ptr<Vor::RF::VorFramingPacket>& rawPacket)
    : Length(rawPacket->Length), PacketReceived(rawPacket->PacketReceived), RawPacket(rawPacket) {
    if (rawPacket->Payload) reader_ = std::make_shared<IO::LittleEndianStream>(rawPacket->Payload);
}

ParsedTransceiverReceivedPacket::ParsedTransceiverReceivedPacket(
    const std::shared_ptr<KeepAliveFramingPacket>& rawPacket)
    : Length(rawPacket->Length), PacketReceived(rawPacket->PacketReceived), RawPacket(rawPacket) {}

// Reads the raw byte as signed, in half steps around -90, and drops the fraction toward zero. Raw
// 0x50 is 80 and gives -50; raw 0xFF is -1, so -90.5 becomes -90.
int16_t ParsedTransceiverReceivedPacket::RssiFromRaw(uint8_t raw) {
    return static_cast<int16_t>(std::trunc(static_cast<int8_t>(raw) * 0.5 - 90));
}

// Puts the two halves of a dual frame on neighbouring serial numbers, the first even and the
// second odd. Both 1000 and 1001 yield 1000 and 1001, so it does not matter which one the frame
// carried. Neither step can wrap, since an odd number is at least 1 and an even one is below the
// maximum. RawPacket keeps the number as received.
ParsedTransceiverReceivedPacket& ParsedTransceiverReceivedPacket::AdujstSerialNumber(bool isFirst) {
    if (isFirst && (Source & 1) != 0) --Source;
    if (!isFirst && (Source & 1) == 0) ++Source;
    return *this;
}

// Makes an empty reader on demand, so a packet without payload, such as a keep-alive, can still
// return a reference. Later calls return the same reader and keep its position.
IO::LittleEndianStream& ParsedTransceiverReceivedPacket::Reader() {
    if (!reader_) reader_ = std::make_shared<IO::LittleEndianStream>(std::make_shared<IO::MemoryStream>());
    return *reader_;
}

// ---- Mobile-mode broadcasts ----

MobileMessageReceivedPacket::MobileMessageReceivedPacket(const std::shared_ptr<ZelFramingPacket>& rawPacket)
    : ParsedTransceiverReceivedPacket(rawPacket) {
    auto& r = Reader();
    // The braces guarantee that the two reads run left to right, so the first payload byte becomes
    // the first status byte.
    std::vector<uint8_t> status{r.ReadByte(), r.ReadByte()};
    CurrentReading = r.ReadUInt32();
    MidnightReading = r.ReadUInt32();
    // The third status byte comes behind both readings on the wire, which is why the status is
    // parsed last.
    if (IsGen2()) status.push_back(r.ReadByte());
    Status = Teskar::Status::Parse(status);
}

// The ten decoded bytes are serial low (3), status (1), reading (3), serial high (1) and CRC (2),
// with two signal bytes behind them if the frame has them. The serial number is split around the
// reading, so it can only be put together after the fourth read.
MobileMessageReceivedPacket::MobileMessageReceivedPacket(const std::shared_ptr<Vor::RF::VorFramingPacket>& rawPacket)
    : ParsedTransceiverReceivedPacket(rawPacket) {
    auto& r = Reader();
    const uint32_t low = r.ReadUInt24();
    const uint8_t statusByte = r.ReadByte();
    CurrentReading = r.ReadUInt24();
    const uint8_t high = r.ReadByte();
    // The frame has already compared the CRC. It is read here only to move the reader on to the
    // signal bytes.
    r.ReadUInt16();  // CRC
    // Taken as a 16-bit value as it stands, without the RssiFromRaw conversion used for Zel
    // frames. Without signal bytes RSSI keeps its default.
    if (rawPacket->HasRssi()) RSSI = static_cast<int16_t>(r.ReadUInt16());
    Source = low + (static_cast<uint32_t>(high) << 24);
    // Serial numbers below ten million are moved up by seventy million: 1,234,567 becomes
    // 71,234,567, while 10,000,000 stays. This has to happen before the status is updated from the
    // number.
    if (Source < 10'000'000) Source += 70'000'000;
    // The low three bits of the status byte select the endpoint type, so 0x0D gives 5. The status
    // object still receives the whole byte.
    auto status =
        std::make_shared<Vor::VorStatus>(static_cast<EndpointType>(statusByte & 7), std::vector<uint8_t>{statusByte});
    status->UpdateFromSerialNumber(Source);
    Status = status;
}

// Both packets wrap the same payload stream, so the order of construction decides which half each
// one gets. The first must be fully read before the second is made.
std::vector<PacketPtr> MobileMessageReceivedPacket::CreateDual(const std::shared_ptr<ZelFramingPacket>& frame) {
    auto first = std::make_shared<MobileMessageReceivedPacket>(frame);
    first->AdujstSerialNumber(true);
    auto second = std::make_shared<MobileMessageReceivedPacket>(frame);
    second->AdujstSerialNumber(false);
    return {first, second};
}

// Vor frames carry no message type, so no table is consulted and the handler is called exactly
// once.
void ParsedTransceiverReceivedPacket::Signal(const std::shared_ptr<Vor::RF::VorFramingPacket>& packet,
                                             const PacketHandler& receivedHandler) {
    receivedHandler(std::make_shared<MobileMessageReceivedPacket>(packet));
}

namespace Zel::RF {

using namespace Model;

CommandAcknowledgeReceivedPacket::CommandAcknowledgeReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    Response = static_cast<AcknowledgementResponse>(Reader().ReadByte());
    AcknowledgedMessageType = Reader().ReadByte();
}

// For a reply whose payload is read only for the response: the acknowledged type comes from the
// creator table instead of the wire.
CommandAcknowledgeReceivedPacket::CommandAcknowledgeReceivedPacket(const ZelFrame& frame,
                                                                   uint8_t acknowledgedMessageType)
    : ParsedTransceiverReceivedPacket(frame), AcknowledgedMessageType(acknowledgedMessageType) {
    Response = static_cast<AcknowledgementResponse>(Reader().ReadByte());
}

TransceiverAcknowledgeReceivedPacket::TransceiverAcknowledgeReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    Response = static_cast<TransceiverAcknowledgementResponse>(Reader().ReadByte());
}

TransceiverFirmwareVersionReceivedPacket::TransceiverFirmwareVersionReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    auto& r = Reader();
    MajorVersion = r.ReadByte();
    MinorVersion = r.ReadByte();
    // Two bytes between the version and the memory size are read and dropped; without this the
    // memory size would start two bytes early.
    r.ReadUInt16();
    AvaliableMemory = r.ReadUInt32();
}

std::string TransceiverFirmwareVersionReceivedPacket::ToString() const {
    return fmt::format("{}.{}", MajorVersion, MinorVersion);
}

CommunicationsEchoReceivedPacket::CommunicationsEchoReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    auto& r = Reader();
    TransmissionChannel = r.ReadByte();
    EndpointCC1101RSSI = r.ReadByte();
    EndpointLQI = r.ReadByte();
    GatewayFlags = r.ReadUInt16();
}

EnhancedGatewayPingReceivedPacket::EnhancedGatewayPingReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    auto& r = Reader();
    const uint8_t count = r.ReadByte();
    // The count is an upper bound. The loop also ends when the payload does, so a count of 5 over
    // two responses yields two. Each response is built from the shared stream, and the count byte
    // must be read before the first.
    for (uint8_t i = 0; i < count && r.BaseStream().Position() < r.BaseStream().Length(); ++i)
        Responses.emplace_back(r.BaseStream(), PacketReceived);
}

DiscoveryModeGatewaysHeardReceivedPacket::DiscoveryModeGatewaysHeardReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    // The payload has six fixed slots of four bytes. A zero marks an unused slot and is left out,
    // so the list keeps the order of the gateways but not their slot numbers.
    for (int i = 0; i < 6; ++i) {
        const uint32_t gateway = Reader().ReadUInt32();
        if (gateway != 0) GatewaysHeard.push_back(gateway);
    }
}

DiscoveryModeReadyToStartReceivedPacket::DiscoveryModeReadyToStartReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    MessageCountdown = Reader().ReadByte();
}

// In a dual frame the signal values follow the second status and hold for both halves. The first
// packet is therefore built with readRssi false, and the second reads them and copies them back
// through other. A null other means there is no partner to fill.
ExtendedStatusReceivedPacket::ExtendedStatusReceivedPacket(const ZelFrame& frame, bool readRssi,
                                                           ExtendedStatusReceivedPacket* other)
    : ParsedTransceiverReceivedPacket(frame) {
    Status = Teskar::Status::Parse(Reader().Read(10));
    if (!readRssi) return;
    CC1101RSSI = Reader().ReadByte();
    LQI = Reader().ReadByte();
    if (other != nullptr) {
        other->CC1101RSSI = CC1101RSSI;
        other->LQI = LQI;
    }
}

// Wire order is ten status bytes, ten more, then the two signal bytes. The first packet has no
// signal values until the second is built, so neither is returned before both exist.
std::vector<PacketPtr> ExtendedStatusReceivedPacket::CreateDual(const ZelFrame& frame) {
    auto first = std::make_shared<ExtendedStatusReceivedPacket>(frame, false);
    first->AdujstSerialNumber(true);
    auto second = std::make_shared<ExtendedStatusReceivedPacket>(frame, true, first.get());
    second->AdujstSerialNumber(false);
    return {first, second};
}

// The base constructor takes the status and, with readTail, the two signal bytes, and fills them
// into other as well. Only then is the reader at the product code, so these two reads rely on the
// base having been given the same flag.
Gen2ExtendedStatusReceivedPacket::Gen2ExtendedStatusReceivedPacket(const ZelFrame& frame, bool readTail,
                                                                   Gen2ExtendedStatusReceivedPacket* other)
    : ExtendedStatusReceivedPacket(frame, readTail, other) {
    if (!readTail) return;
    ProductCode = Reader().ReadByte();
    FunctionalCodeType = Reader().ReadByte();
    if (other != nullptr) {
        other->ProductCode = ProductCode;
        other->FunctionalCodeType = FunctionalCodeType;
    }
}

// Separate from CreateDual of the base class because both halves must be of the Gen2 type: the
// second writes the product code and functional code back into the first.
std::vector<PacketPtr> Gen2ExtendedStatusReceivedPacket::CreateDualGen2(const ZelFrame& frame) {
    auto first = std::make_shared<Gen2ExtendedStatusReceivedPacket>(frame, false);
    first->AdujstSerialNumber(true);
    auto second = std::make_shared<Gen2ExtendedStatusReceivedPacket>(frame, true, first.get());
    second->AdujstSerialNumber(false);
    return {first, second};
}

namespace {
// Selects the width of the block number: two bytes for these message types, one byte for the other
// interval history types.
bool TwoByteBlockNumber(uint8_t type) { return type == 0x39 || type == 0x49; }
}  // namespace

IntervalHistoryReceivedPacket::IntervalHistoryReceivedPacket(const ZelFrame& frame,
                                                             IntervalHistoryReceivedPacket* other)
    : ParsedTransceiverReceivedPacket(frame) {
    uint32_t blockNumber = 0;
    // A dual frame carries one block number for both halves. The second packet takes it from the
    // first and reads nothing, because the stream already stands at its own block.
    if (other != nullptr)
        blockNumber = other->Block->BlockNumber();
    else
        blockNumber = TwoByteBlockNumber(MessageType) ? Reader().ReadUInt16() : Reader().ReadByte();
    // The parser goes on from the reader's current position, so the block number has to be off the
    // stream by now.
    Block = std::make_shared<HistoryBlock>(IntervalHistoryBlockParser(Reader().BaseStream()), blockNumber);
}

std::vector<PacketPtr> IntervalHistoryReceivedPacket::CreateDual(const ZelFrame& frame) {
    auto first = std::make_shared<IntervalHistoryReceivedPacket>(frame);
    first->AdujstSerialNumber(true);
    auto second = std::make_shared<IntervalHistoryReceivedPacket>(frame, first.get());
    second->AdujstSerialNumber(false);
    return {first, second};
}

// Works like the interval history, but the block number is one byte for every daily message type.
// With other given it is taken over from there and no byte is read.
DailyHistoryReceivedPacket::DailyHistoryReceivedPacket(const ZelFrame& frame, DailyHistoryReceivedPacket* other)
    : ParsedTransceiverReceivedPacket(frame) {
    const uint32_t blockNumber = other != nullptr ? other->Block->BlockNumber() : Reader().ReadByte();
    Block = std::make_shared<HistoryBlock>(DailyHistoryBlockParser(Reader().BaseStream()), blockNumber);
}

// The second packet asks the first for its block number, so the first must be complete before it
// is passed on.
std::vector<PacketPtr> DailyHistoryReceivedPacket::CreateDual(const ZelFrame& frame) {
    auto first = std::make_shared<DailyHistoryReceivedPacket>(frame);
    first->AdujstSerialNumber(true);
    auto second = std::make_shared<DailyHistoryReceivedPacket>(frame, first.get());
    second->AdujstSerialNumber(false);
    return {first, second};
}

// The base class is initialised before the member, so Reader() is already open when GPSCoordinates
// reads from it.
GPSCoordinatesReceivePacket::GPSCoordinatesReceivePacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame), GPSCoordinates(Reader().BaseStream()) {}

namespace {
// The ten bytes that single and dual results share. In a dual frame this block appears twice
// behind one start time.
void ParseFlowRateTail(IO::StreamBase& stream, FlowRateResults& results) {
    results.Intervals = stream.ReadUInt16();
    results.MinimumRead = stream.ReadUInt16();
    results.MaximumRead = stream.ReadUInt16();
    results.TotalRead = stream.ReadUInt32();
}
}  // namespace

void RFSingleFlowRateResultParser::Parse(FlowRateResults& results) {
    results.StartTime = TeskarTime::ToTeskarTime(stream_.ReadUInt32());
    ParseFlowRateTail(stream_, results);
}

// Takes the start time from the caller and reads only the tail, since the four time bytes were
// consumed with the first half.
void RFDualFlowRateResultParser::Parse(FlowRateResults& results) {
    results.StartTime = startTime_;
    ParseFlowRateTail(stream_, results);
}

FlowRateResultsReceivedPacket::FlowRateResultsReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    RFSingleFlowRateResultParser parser(Reader());
    // The member hides the type of the same name inside this class, so the Model qualifier is
    // needed to name the type.
    FlowRateResults = Model::FlowRateResults(parser);
}

FlowRateResultsReceivedPacket::FlowRateResultsReceivedPacket(const ZelFrame& frame, DateTime startTime)
    : ParsedTransceiverReceivedPacket(frame) {
    RFDualFlowRateResultParser parser(Reader(), startTime);
    FlowRateResults = Model::FlowRateResults(parser);
}

// The payload is one start time and two tails, 4 + 10 + 10 bytes. The first packet reads the time
// and its tail, and the second gets the time handed over and reads the last ten bytes.
std::vector<PacketPtr> FlowRateResultsReceivedPacket::CreateDual(const ZelFrame& frame) {
    auto first = std::make_shared<FlowRateResultsReceivedPacket>(frame);
    first->AdujstSerialNumber(true);
    auto second = std::make_shared<FlowRateResultsReceivedPacket>(frame, first->FlowRateResults.StartTime);
    second->AdujstSerialNumber(false);
    return {first, second};
}

// The first six bytes are common to all valve replies: serial number, response id and one byte
// that is skipped. The id then decides how the rest is read, and fields outside the chosen case
// keep their defaults.
ValveReplyResponsePacket::ValveReplyResponsePacket(const ZelFrame& frame) : ParsedTransceiverReceivedPacket(frame) {
    auto& r = Reader();
    ValveSerialNumber = r.ReadUInt32();
    ResponseId = static_cast<ValveMessageType>(r.ReadByte());
    r.ReadByte();
    switch (ResponseId) {
        // The status body is 23 bytes long, and the order of these reads is its layout.
        case ValveMessageType::Status:
            ValveFirmwareVersion = r.ReadUInt16();
            ValveFirmwareVersionCommit = r.ReadUInt16();
            ValveHardwareVersion = r.ReadByte();
            ValvePosition = r.ReadByte();
            ValveStrokeCount = r.ReadUInt16();
            ValveStatus = r.ReadUInt16();
            EndpointValveStatus = r.ReadByte();
            ValveBatteryConsumption = r.ReadUInt32();
            ValveMovementTime = TeskarTime::ToTeskarTime(r.ReadUInt32());
            ValveMaintenanceInterval = r.ReadUInt32();
            break;
        // A zero byte means the valve is actuating; any other value gives false.
        case ValveMessageType::Actuation: ValveActuating = r.ReadByte() == 0; break;
        case ValveMessageType::SetMaintenanceIntervalRespose: ValveMaintenanceInterval = r.ReadUInt32(); break;
        // An id without a case here still gives a packet with its serial number and response id,
        // and the remaining bytes stay unread.
        default: break;
    }
}

FirmwareUpgradeReceivedPacket::FirmwareUpgradeReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    Response = static_cast<FirmwareUpgradeResponse>(Reader().ReadByte());
    BlockIndex = Reader().ReadUInt16();
}

// Version is read in the initialiser list, which works because the base constructor has opened the
// reader by then.
FirmwareVersionReceivedPacket::FirmwareVersionReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame), Version(Reader().BaseStream()) {}

FixedConfigurationReceivedPacket::FixedConfigurationReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    // The configuration starts behind four bytes that are not kept. Message type 0x37 shares this
    // class with 0x07 and is told apart by the flag passed on the next line.
    Reader().ReadUInt32();
    FixedConfiguration = std::make_shared<Model::FixedConfiguration>(Reader().BaseStream(), MessageType == 0x37);
}

MobileConfigurationReceivedPacket::MobileConfigurationReceivedPacket(const ZelFrame& frame)
    : ParsedTransceiverReceivedPacket(frame) {
    MobileConfiguration = std::make_shared<Model::MobileConfiguration>(Reader().BaseStream());
}

CalibrationReceivedPacket::CalibrationReceivedPacket(const ZelFrame& frame) : ParsedTransceiverReceivedPacket(frame) {
    Calibration = Reader().ReadByte();
}

}  // namespace Zel::RF

namespace {

using Creator = std::function<std::vector<PacketPtr>(const Zel::RF::ZelFrame&)>;

// Wraps a one-packet constructor as a Creator. The extra arguments are captured by value because
// the lambda stays in the table long after this call has returned; they are passed to the
// constructor behind the frame.
template <class P, class... Extra>
Creator Single(Extra... extra) {
    return [=](const Zel::RF::ZelFrame& frame) {
        return ParsedTransceiverReceivedPacket::WrapEnumerable(std::make_shared<P>(frame, extra...));
    };
}

// Filled once before first use; only read afterwards.
const std::unordered_map<uint8_t, Creator>& PacketCreators() {
    using namespace Zel::RF;
    // A function-local static is initialised on the first call, and other threads arriving
    // meanwhile wait for it. Single entries give one packet and the dual creators two. Type 0x35
    // does not have its acknowledged type read from the payload, so its entry supplies 0x33.
    // Several types share a class, which then looks at MessageType where the layouts differ.
    static const std::unordered_map<uint8_t, Creator> creators{
        {0x04, Single<CommandAcknowledgeReceivedPacket>()},
        {0x06, Single<DiscoveryModeReadyToStartReceivedPacket>()},
        {0x07, Single<FixedConfigurationReceivedPacket>()},
        {0x08, Single<ExtendedStatusReceivedPacket>()},
        {0x09, Single<IntervalHistoryReceivedPacket>()},
        {0x0B, Single<MobileMessageReceivedPacket>()},
        {0x0D, Single<FirmwareVersionReceivedPacket>()},
        {0x0E, Single<GPSCoordinatesReceivePacket>()},
        {0x0F, Single<FlowRateResultsReceivedPacket>()},
        {0x18, &ExtendedStatusReceivedPacket::CreateDual},
        {0x19, &IntervalHistoryReceivedPacket::CreateDual},
        {0x1B, &MobileMessageReceivedPacket::CreateDual},
        {0x1F, &FlowRateResultsReceivedPacket::CreateDual},
        {0x29, Single<MobileConfigurationReceivedPacket>()},
        {0x2B, Single<DailyHistoryReceivedPacket>()},
        {0x35, Single<CommandAcknowledgeReceivedPacket>(static_cast<uint8_t>(0x33))},
        {0x37, Single<FixedConfigurationReceivedPacket>()},
        {0x38, Single<Gen2ExtendedStatusReceivedPacket>()},
        {0x39, Single<IntervalHistoryReceivedPacket>()},
        {0x3B, &DailyHistoryReceivedPacket::CreateDual},
        {0x3C, Single<CalibrationReceivedPacket>()},
        {0x3F, Single<ValveReplyResponsePacket>()},
        {0x42, Single<DiscoveryModeGatewaysHeardReceivedPacket>()},
        {0x48, &Gen2ExtendedStatusReceivedPacket::CreateDualGen2},
        {0x49, &IntervalHistoryReceivedPacket::CreateDual},
        {0x52, Single<FirmwareUpgradeReceivedPacket>()},
        {0x57, Single<MobileMessageReceivedPacket>()},
        {0x67, &MobileMessageReceivedPacket::CreateDual},
        {0xC2, Single<EnhancedGatewayPingReceivedPacket>()},
        {0xF2, Single<CommunicationsEchoReceivedPacket>()},
        {0xFE, Single<TransceiverAcknowledgeReceivedPacket>()},
        {0xFF, Single<TransceiverFirmwareVersionReceivedPacket>()},
    };
    return creators;
}

}  // namespace

// Tells whether Signal would build a typed packet for this message type or fall back to the base
// packet.
bool ParsedTransceiverReceivedPacket::HasCreator(uint8_t messageType) { return PacketCreators().contains(messageType); }

// The frame must not be null, and its validity is not looked at here, so a caller that wants only
// valid frames has to filter them first. The handler runs on the calling thread, once or twice per
// frame. If it throws on the first packet of a pair, the second is not delivered.
void ParsedTransceiverReceivedPacket::Signal(const std::shared_ptr<ZelFramingPacket>& packet,
                                             const PacketHandler& receivedHandler) {
    const auto& creators = PacketCreators();
    const auto found = creators.find(packet->MessageType);
    // An unlisted message type still reaches the handler, as a base packet with its payload
    // unread, so the receiver can see it and read it for itself.
    if (found == creators.end()) {
        receivedHandler(std::make_shared<ParsedTransceiverReceivedPacket>(packet));
        return;
    }
    // Built whole before any is handed on, so a short payload delivers nothing half-read.
    for (const auto& p : found->second(packet)) receivedHandler(p);
}

}  // namespace Varnok::Communication::Teskar
