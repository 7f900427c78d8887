// The endpoint's device captures (tests/endpoint/captures/<family>), each
// decoded by its family's codec or record decoder and checked against its
// expected file.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "endpoint/cellular/CellularExtendedStatus.hpp"
#include "endpoint/cellular/CellularRecords.hpp"
#include "endpoint/cellular/CellularReplyStream.hpp"
#include "endpoint/cellular/ParsedEncoderRead.hpp"
#include "endpoint/cellular/TeskarCellularProfileRead.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"
#include "endpoint/zel/ir/HistoricalDataCommand.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"
#include "support/captures/Captures.hpp"
#include "support/core/Utc.hpp"
#include "transport/PacketScanner.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;
using namespace Varnok::Testing::Captures;
using Varnok::Communication::Frames::Bad;
using Varnok::Communication::Frames::NeedMore;
using Span = std::span<const std::uint8_t>;

// Names go into the expected files as text, so renaming an enumerator shows there as a changed
// answer.
template <class E>
std::string Name(E value) {
    return ToString(value);
}

// Begins as an array so that a status with no flags gives an empty list, and keeps the order in
// which the decoder reports the flags.
Json Indicators(const std::vector<StatusIndicator>& indicators) {
    Json names = Json::array();
    for (auto indicator : indicators) names.push_back(Name(indicator));
    return names;
}

// Sixteen characters end at the minute, as in 2026-01-01T00:00, so a difference in seconds alone
// would not show.
std::string Minutes(const DateTime& date) { return date.ToIsoString().substr(0, 16); }

// A profile read as the history, the Vor profile and the cellular history
// give it. An invalid read shows its date only where the layout dates gaps.
Json Read(const TeskarProfileRead& read, bool dateOfGaps) {
    Json json{{"Valid", read.Valid}};
    // The values of an invalid read are left out altogether, so whatever the decoder leaves in
    // them does not become part of an expected file. The history and cellular decoders pass false
    // for dateOfGaps, the Vor profile passes true.
    if (!read.Valid) {
        if (dateOfGaps) json["ReadingDate"] = read.ReadingDate ? Json(Minutes(*read.ReadingDate)) : Json(nullptr);
        return json;
    }
    // Reading, consumption and date can each be absent in a valid read, and then stand as null. A
    // consumption of null means that none was worked out, which is not the same as 0.
    json["FullReading"] = OrNull(read.FullReading);
    json["Consumption"] = OrNull(read.Consumption);
    json["ReadingDate"] = read.ReadingDate ? Json(Minutes(*read.ReadingDate)) : Json(nullptr);
    json["Statuses"] = Indicators(read.Statuses);
    return json;
}

// ---------------------------------------------------------------- status
// The status bytes as a device or a radio packet gives them.

Answer DecodeStatus(Span bytes) {
    // The span is copied because Parse is given a vector. A refusal is not caught here: it leaves
    // the function as an exception, where the decoders below return a Refusal for what they reject
    // themselves.
    const auto status = Status::Parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Json json;
    json["EndpointType"] = Name(status->EndpointType);
    json["Indicators"] = Indicators(status->GetIndicators());
    json["EstimatedDials"] = status->EstimatedDials();
    json["EstimatedRollover"] = status->EstimatedRollover();
    // The extended layouts are told apart by their class. EndpointType alone would not do, because
    // a short status names the same endpoint types without having these fields. A status of
    // another class keeps the common fields and Formatted.
    if (auto* s = dynamic_cast<QXNExtendedStatus*>(status.get())) {
        json["MeterSizeAndType"] = Name(s->MeterSizeAndType);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
    } else if (auto* s = dynamic_cast<KPXExtendedStatus*>(status.get())) {
        json["MeterSizeAndType"] = Name(s->MeterSizeAndType);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
        json["Resolution"] = OrNull(s->Resolution);
        json["Dials"] = OrNull(s->Dials);
        json["EncoderProtocol"] = Name(s->EncoderProtocol);
    } else if (auto* s = dynamic_cast<XLCDExtendedStatus*>(status.get())) {
        json["MeterSizeAndType"] = Name(s->MeterSizeAndType);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
        json["Dials"] = OrNull(s->Dials);
        json["EncoderProtocol"] = Name(s->EncoderProtocol);
        json["ReverseFlowTotal"] = s->ReverseFlowTotal;
        json["FlowRate"] = s->FlowRate;
    } else if (auto* s = dynamic_cast<GasExtendedStatus*>(status.get())) {
        json["MeterDirection"] = Name(s->MeterDirection);
        json["DriveCircleIndex"] = s->DriveCircleIndex;
        json["PressureFactorIndex"] = s->PressureFactorIndex;
        // Kept as a pair of numbers in text, so that 3/1 and 6/2 are different answers.
        json["Counter"] = std::to_string(s->CounterNumerator) + "/" + std::to_string(s->CounterDenominator);
        json["Rollover"] = s->Rollover;
    } else if (auto* s = dynamic_cast<MagMeterExtendedStatus*>(status.get())) {
        json["MeterSize"] = Name(s->MeterSize);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
        json["ProductCode"] = Name(s->ProductCode);
        json["Dials"] = s->Dials;
        json["MeasuringMode"] = Name(s->MeasuringMode);
        json["Resolution"] = OrNull(s->Resolution);
        json["SecondaryFlowTotal"] = s->SecondaryFlowTotal;
        // Seven flags without names: their place in the list is their meaning, and the expected
        // files rely on it.
        json["Alarms"] = Json::array({s->DetectorAlarm, s->EmptyPipe, s->KPXRangeAlarm, s->FullScaleFlow,
                                      s->RolloverStatusAlarm, s->RolloverErrorAlarm, s->FlowSimulationStatus});
    }
    // Taken from the decoded status, so a byte that gets lost or changed between Parse and ToArray
    // shows beside fields that still look right.
    json["Formatted"] = ByteArrayExtensions::ToHexString(status->ToArray(), '-');
    return json;
}

// ---------------------------------------------------------------- history
// In the input form of fuzz_history_block: byte 0 the layout (interval,
// second-generation interval, daily, persisted daily), bytes 1..10 the
// extended status (its fourth byte the profile interval), then consecutive
// blocks, each completed against the one before. A block the stream cannot
// hold ends the list with the parser's refusal.
Answer DecodeHistory(Span capture) {
    // Checked before the fixed positions are indexed. Exactly 11 bytes pass and leave an empty
    // stream, so the loop does not run and the answer is an empty list of blocks.
    if (capture.size() < 11) return Refusal{"a history capture starts with its layout and 10 status bytes"};
    // Only the low two bits count: 0x06 selects layout 2 just as 0x02 does. That leaves 3 as the
    // one value for the default case.
    const std::uint8_t mode = capture[0] & 0x3;
    const std::vector<std::uint8_t> statusBytes(capture.begin() + 1, capture.begin() + 11);
    const std::int32_t interval = capture[4];
    auto stream =
        std::make_shared<IO::MemoryStream>(std::vector<std::uint8_t>(capture.begin() + 11, capture.end()), false);
    // A fixed time keeps the daily dates the same on each run. Only the daily parser is given it;
    // the persisted daily one takes just the stream.
    auto clock = std::make_shared<Services::FixedTimeProvider>(Testing::Utc(2024, 3, 10, 5));
    const auto status = Status::Parse(statusBytes);

    Json blocks = Json::array();
    // Empty until the first block is complete, so that block is completed with a null pointer in
    // place of a predecessor.
    std::optional<HistoryBlock> previous;
    for (std::uint32_t number = 0; stream->Position() < stream->Length(); ++number) {
        try {
            std::unique_ptr<IHistoryBlockParser> parser;
            switch (mode) {
                case 0: parser = std::make_unique<IntervalHistoryBlockParser>(stream); break;
                case 1:
                    // The same parser as for layout 0, with another function to turn a read's
                    // status bits into indicators.
                    parser = std::make_unique<IntervalHistoryBlockParser>(
                        stream, &Communication::Teskar::Zel::IR::HistoricalDataGen2Command::FormatProfileStatus);
                    break;
                case 2: parser = std::make_unique<DailyHistoryBlockParser>(stream, clock); break;
                default: parser = std::make_unique<PersistedDailyHistoryBlockParser>(stream); break;
            }
            HistoryBlock block(*parser, number);
            // Consumption is a difference between reads, so a block's first valid read needs the
            // block before it: 2097280 after 2097274 gives 6. The daily layouts skip this step.
            if (mode < 2) block.FormatReadings(status, interval, previous ? &*previous : nullptr);
            Json reads = Json::array();
            for (const auto& read : block.Reads()) reads.push_back(Read(read, false));
            blocks.push_back(std::move(reads));
            // The move comes last, when the reads are already copied into the answer.
            previous = std::move(block);
        } catch (const Exception& e) {
            // A refusal of the very first block is the answer for the whole capture. A later one
            // is added behind the finished blocks as an object with the key Refused, where a block
            // is a list of reads, so the two cannot be mixed up.
            if (blocks.empty()) return Refusal{e.what()};
            blocks.push_back({{"Refused", e.what()}});
            // Leaves the for loop, not just the catch. Going on could meet the same leftover bytes
            // again, as a refused block need not move the stream to its end.
            break;
        }
    }
    return Json{{"Blocks", std::move(blocks)}};
}

// ---------------------------------------------------------------- cellular
// An extended infrared reply of a cellular endpoint, read by the record its
// message type answers with.
Answer DecodeCellularReply(Span bytes) {
    using Codec = Communication::Frames::ExtendedIRCodec;
    // Decode answers with one of three types. Both failures have to return before the std::get
    // below, which throws when the variant holds something else.
    const auto decoded = Codec::Decode(0x4B, bytes);
    if (const auto* bad = std::get_if<Bad>(&decoded)) return Refusal{bad->Reason};
    // A capture here is meant to be one whole reply, so a cut one is refused with the number of
    // bytes it lacks. DecodeVorReply treats the same case as a proper answer.
    if (const auto* more = std::get_if<NeedMore>(&decoded))
        return Refusal{"a cut reply: " + std::to_string(more->Count) + " more bytes"};
    const auto& frame = std::get<Communication::Frames::ExtendedIRFrame>(decoded);
    const std::vector<std::uint8_t> body(frame.Body.begin(), frame.Body.end());
    // The records read their fields one after another from this reader, so the order in which a
    // record's constructor reads is the order of the bytes in the body.
    IO::LittleEndianStream reader(std::make_shared<Cellular::CellularReplyStream>(body));

    Json json{{"Type", Hex(std::span(&frame.Type, 1))}};
    switch (frame.Type) {
        case 0x13: {
            // This record is built from ten bytes taken off the reader, while the others below
            // take the reader or its stream itself.
            const Cellular::CellularExtendedStatus status(reader.Read(10));
            json["EndpointType"] = Name(status.EndpointType);
            json["Dials"] = OrNull(status.Dials);
            json["EncoderProtocol"] = Name(status.EncoderProtocol);
            json["Tamper"] = status.Tamper;
            json["EncoderError"] = status.EncoderError;
            json["Programmed"] = status.Programmed;
            json["ProfileDataError"] = status.ProfileDataError;
            json["ReadingOutOfRange"] = status.ReadingOutOfRange;
            json["Indicators"] = Indicators(status.GetIndicators());
            break;
        }
        case 0x1F: {
            const Cellular::ModemHostConfiguration host(reader);
            json["HostName"] = host.HostName;
            json["HostPort"] = host.HostPort;
            break;
        }
        case 0x51: {
            const Cellular::BatteryInfo battery(reader);
            json["BatteryType"] = Name(battery.Type);
            json["FuelGauge"] = battery.FuelGauge;
            json["PrimaryBatteryVoltage"] = battery.PrimaryBatteryVoltage;
            json["SecondaryBatteryVoltage"] = battery.SecondaryBatteryVoltage;
            json["IsCharging"] = battery.IsCharging;
            break;
        }
        case 0x71: {
            // A count byte, then as many whole records as the reply holds.
            int count = reader.ReadByte();
            // Stored before the loop counts down, so it is the count the endpoint sent. With a
            // count of 3 and bytes for two records, the answer shows Count 3 and two reads.
            json["Count"] = count;
            Json reads = Json::array();
            // The count is tested first, so a count of 0 reads nothing even if bytes follow.
            // HasData asks for a whole record, which leaves a cut last record unread instead of
            // failing on it.
            while (count-- > 0 &&
                   reader.HasData(static_cast<std::int32_t>(Cellular::TeskarCellularProfileRead::RecordLength))) {
                // The record reads from the stream under the reader, so HasData in the next turn
                // sees the bytes already used.
                const Cellular::TeskarCellularProfileRead read(reader.BaseStream());
                Json one = Read(read, false);
                // Added for invalid reads as well: there Read gives only Valid, and these raw
                // values show what the record held.
                one["RawMeterStatus"] = read.RawMeterStatus;
                one["EndpointStatus"] = read.EndpointStatus;
                one["Temperature"] = read.Temperature;
                one["Maximum"] = read.Maximum;
                one["Minimum"] = read.Minimum;
                reads.push_back(std::move(one));
            }
            json["Reads"] = std::move(reads);
            break;
        }
        case 0x90: {
            const Cellular::BootloadCommandResponse response(reader);
            json["Response"] = Name(response.Response);
            json["State"] = response.State;
            json["FileIndex"] = response.FileIndex;
            break;
        }
        // A type without a case is refused by its number, so a capture of a new reply type cannot
        // pass with an answer that holds just the Type.
        default: return Refusal{"no cellular record answers with type " + Hex(std::span(&frame.Type, 1))};
    }
    return json;
}

// The encoder register's message text as a cellular endpoint hands it over.
Answer DecodeEncoderRead(Span bytes) {
    // Each byte becomes one char, with the length taken from the span, so a zero byte within the
    // message does not end the text.
    const Cellular::ParsedEncoderRead read(std::string(bytes.begin(), bytes.end()));
    // Meter goes in as its integer value and Units by name. LowTemperature and EmptyPipe can be
    // absent and then show as null, which differs from false.
    return Json{{"Reading", read.Reading},
                {"SerialNumber", read.SerialNumber},
                {"Meter", static_cast<int>(read.Meter)},
                {"Units", Name(read.Units)},
                {"XLCD", read.XLCD},
                {"Kavlo", read.Kavlo},
                {"Tamper", read.Tamper},
                {"Leak", read.Leak},
                {"ReverseFlow", read.ReverseFlow},
                {"NoUsage", read.NoUsage},
                {"EndOfLife", read.EndOfLife},
                {"LowTemperature", OrNull(read.LowTemperature)},
                {"EmptyPipe", OrNull(read.EmptyPipe)}};
}

// ---------------------------------------------------------------- radio
// What the transceiver's serial port delivers: cut by the link's framing
// strategies, each frame described, and each valid one turned into packets.

Json Packet(const ParsedTransceiverReceivedPacket& packet) {
    using namespace Zel::RF;
    Json json;
    // Tested first because a keep-alive is answered by its Kind alone, without the message type,
    // addresses and RSSI that are written for the other packets.
    if (dynamic_cast<const KeepAliveReceivedPacket*>(&packet)) {
        json["Kind"] = "KeepAlive";
        return json;
    }
    json["MessageType"] = Hex(std::span(&packet.MessageType, 1));
    json["Destination"] = packet.Destination;
    json["Source"] = packet.Source;
    json["RSSI"] = OrNull(packet.RSSI);
    if (const auto* mobile = dynamic_cast<const MobileMessageReceivedPacket*>(&packet)) {
        json["Kind"] = "MobileMessage";
        json["CurrentReading"] = mobile->CurrentReading;
        // A packet without a status gives false here, since dynamic_cast of a null pointer is
        // null, and null in StatusBytes. False together with bytes means a status of another
        // class.
        json["VorStatus"] = dynamic_cast<const Vor::VorStatus*>(mobile->Status.get()) != nullptr;
        json["StatusBytes"] = mobile->Status ? Json(Hex(mobile->Status->ToArray())) : Json(nullptr);
    } else if (const auto* ack = dynamic_cast<const CommandAcknowledgeReceivedPacket*>(&packet)) {
        json["Kind"] = "CommandAcknowledge";
        json["AcknowledgedMessageType"] = Hex(std::span(&ack->AcknowledgedMessageType, 1));
        json["Response"] = Name(ack->Response);
    } else if (const auto* ok = dynamic_cast<const TransceiverAcknowledgeReceivedPacket*>(&packet)) {
        json["Kind"] = "TransceiverAcknowledge";
        json["Response"] = Name(ok->Response);
    } else if (const auto* version = dynamic_cast<const TransceiverFirmwareVersionReceivedPacket*>(&packet)) {
        json["Kind"] = "TransceiverFirmwareVersion";
        json["Version"] = version->ToString();
        json["AvaliableMemory"] = version->AvaliableMemory;
    } else if (const auto* valve = dynamic_cast<const ValveReplyResponsePacket*>(&packet)) {
        json["Kind"] = "ValveReply";
        json["ResponseId"] = Name(valve->ResponseId);
        json["ValveActuating"] = valve->ValveActuating;
    } else if (const auto* heard = dynamic_cast<const DiscoveryModeGatewaysHeardReceivedPacket*>(&packet)) {
        json["Kind"] = "DiscoveryModeGatewaysHeard";
        json["GatewaysHeard"] = heard->GatewaysHeard;
    } else if (typeid(packet) == typeid(ParsedTransceiverReceivedPacket)) {
        // typeid compares the exact class, which a dynamic_cast could not do: it would accept
        // derived packets too.
        json["Kind"] = "Plain";
    } else {
        // A derived packet that has no branch above shows under its type name instead of passing
        // as Plain. That name depends on the compiler, so a packet meant for an expected file
        // needs its own branch.
        json["Kind"] = typeid(packet).name();
    }
    return json;
}

Answer DecodeRadio(Span bytes) {
    using Vor::RF::VorFramingPacket;
    using Zel::RF::ZelFramingPacket;
    // Declared before the scanner, because the scanner's callback holds a reference to it and
    // fills it while Process runs.
    Json frames = Json::array();
    Communication::Scanning::PacketScanner scanner(
        [&frames](const std::shared_ptr<Communication::Scanning::FramingPacket>& found) {
            Json frame;
            Json packets = Json::array();
            // The callback refers to the local packets list, so Signal has to call it before the
            // list is moved into the frame below.
            auto add = [&packets](const PacketPtr& packet) { packets.push_back(Packet(*packet)); };
            if (auto zel = std::dynamic_pointer_cast<ZelFramingPacket>(found)) {
                frame["Frame"] = "Zel";
                frame["Valid"] = zel->IsValid;
                // An invalid frame is still listed, with Valid false, but is not turned into
                // packets. The Vor branch keeps the same rule.
                if (zel->IsValid) ParsedTransceiverReceivedPacket::Signal(zel, add);
            } else if (auto vor = std::dynamic_pointer_cast<VorFramingPacket>(found)) {
                frame["Frame"] = "Vor";
                frame["Valid"] = vor->IsValid;
                frame["KeepAlive"] = vor->IsKeepAlive;
                frame["DecodeError"] = vor->HasDecodeError();
                frame["ChecksumError"] = vor->HasChecksumError();
                frame["RawLength"] = vor->RawData()->Length();
                if (vor->IsValid) ParsedTransceiverReceivedPacket::Signal(vor, add);
                // Depends on IsKeepAlive alone and not on IsValid. The object has the same form
                // that Packet gives a keep-alive, so both kinds of frame read alike in the answer.
                if (vor->IsKeepAlive) packets.push_back({{"Kind", "KeepAlive"}});
            } else if (auto keepAlive = std::dynamic_pointer_cast<KeepAliveFramingPacket>(found)) {
                frame["Frame"] = "KeepAlive";
                packets.push_back(Packet(KeepAliveReceivedPacket(keepAlive)));
            }
            // Set for each frame, also when the list is empty. A frame of a class not tested above
            // would show Packets and no Frame key.
            frame["Packets"] = std::move(packets);
            frames.push_back(std::move(frame));
        });
    // The strategies decide how the bytes are cut into frames, so they must be in place before
    // Process is called.
    AddRadioStrategiesTo(scanner);
    scanner.Process(bytes);
    return Json{{"Frames", std::move(frames)}};
}

// The 15 coded bytes of a Vor broadcast, in the input form of fuzz_radio_vor_frame.
Answer DecodeVorRadioCoding(Span bytes) {
    // The exact length is a precondition of first<15>(), which has undefined behaviour on a
    // shorter span.
    if (bytes.size() != Vor::RF::VorFramingPacket::CodedLength) return Refusal{"not 15 coded bytes"};
    const auto decoded = Vor::RF::VorFramingPacket::DecodeTeskarPacket(bytes.first<15>());
    // Bytes is given whether or not the coding is valid, so an expected file also fixes what a
    // failed decode leaves.
    return Json{{"Valid", decoded.Valid}, {"Bytes", Hex(decoded.Bytes)}};
}

// ---------------------------------------------------------------- Vor over infrared

// A request as the host sends it: the CRC must be the one over type and
// payload, high byte first, and the codec must encode the same bytes.
Answer DecodeVorRequest(Span bytes) {
    using Vor::VorRequestCodec;
    // The size is tested first, so bytes[0] is not read from an empty capture and the header, CRC
    // and type can be indexed afterwards.
    if (bytes.size() < VorRequestCodec::PayloadOffset || bytes[0] != VorRequestCodec::RequestHeader)
        return Refusal{"no Vor request"};
    // The shift binds tighter than the or: the bytes 12 34 give 0x1234. The cast brings the int
    // that the promotion makes back to 16 bits.
    const std::uint16_t crc = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    // Starting at byte 3 leaves out the header and the CRC field itself.
    if (crc != Vor::VorCrc(bytes.subspan(3))) return Refusal{"CRC mismatch"};
    const std::uint8_t type = bytes[3];
    const auto payload = bytes.subspan(VorRequestCodec::PayloadOffset);
    // Compares the whole request, header and CRC included. Since the CRC was checked above, a
    // difference found here lies in how the codec lays out or computes the request.
    if (VorRequestCodec::Encode(type, payload) != std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
        return Refusal{"the codec encodes other bytes"};
    Json json{{"MessageType", Hex(std::span(&type, 1))}, {"Crc", Hex(bytes.subspan(1, 2))}, {"Payload", Hex(payload)}};
    // Memory reads and writes: a little-endian address and two zero bytes first.
    if ((type == 0x08 || type == 0x09) && payload.size() >= 4) {
        // Swapped for display, so that the address reads high byte first: a payload starting 34 12
        // is address 1234. Payload still shows the bytes in the order sent.
        const std::uint8_t address[] = {payload[1], payload[0]};
        json["Address"] = Hex(address);
        // Only a read with exactly one byte after the first four gets a Count. A write gets Data
        // in any case, which is empty when nothing follows the four bytes.
        if (type == 0x08 && payload.size() == 5) json["Count"] = payload[4];
        if (type == 0x09) json["Data"] = Hex(payload.subspan(4));
    }
    return json;
}

// In the input form of fuzz_vor_replies: byte 0 the path (0 a fixed reply,
// 1 a variable one), byte 1 the fixed reply's length, then what the endpoint
// sent from the byte where the reply should start.
Answer DecodeVorReply(Span capture) {
    // The low three bits select the path, and 2 to 7 are refused. The size test comes first, as
    // both leading bytes are read.
    if (capture.size() < 2 || (capture[0] & 7) > 1) return Refusal{"not a Vor reply capture"};
    const bool fixed = (capture[0] & 7) == 0;
    // Used by the fixed path alone. For a variable reply this byte has to be present but has no
    // effect on the answer.
    const std::size_t length = capture[1];
    const auto device = capture.subspan(2);
    const std::uint8_t header = Vor::VorFixedReplyCodec::ResponseHeader;
    const auto decoded = fixed ? Vor::VorFixedReplyCodec::Decode(header, length, device)
                               : Vor::VorVariableReplyCodec::Decode(header, device);
    if (const auto* bad = std::get_if<Bad>(&decoded)) return Refusal{bad->Reason};
    Json json{{"Form", fixed ? "fixed" : "variable"}};
    if (fixed) json["Length"] = length;
    // A reply that is not yet complete is a normal outcome here: the answer gives the number of
    // bytes still wanted and ends without Payload and Consumed.
    if (const auto* more = std::get_if<NeedMore>(&decoded)) {
        json["NeedMore"] = more->Count;
        return json;
    }
    const auto& reply = std::get<Vor::VorReply>(decoded);
    json["Payload"] = Hex(reply.Payload);
    json["Consumed"] = reply.Consumed;
    return json;
}

// In the input form of fuzz_vor_profile_frame: bytes 0-1 the interval, 2-4
// the roll-over, 5 the index offset, then the frame; the time base is
// 2026-01-01 00:00 UTC.
Answer DecodeVorProfileFrame(Span capture) {
    using Vor::VorProfileFrameCodec;
    if (capture.size() < 6) return Refusal{"a profile capture starts with its interval, roll-over and offset"};
    // Low byte first: 0F 00 is 15.
    const auto interval = static_cast<std::uint16_t>(capture[0] | capture[1] << 8);
    // Three bytes, low byte first: 40 42 0F is 0x0F4240, or 1000000. The largest value, 0xFFFFFF,
    // is 16777215 and fits the signed type without turning negative.
    const std::int32_t rollOver = capture[2] | capture[3] << 8 | capture[4] << 16;
    const std::int32_t indexOffset = capture[5];
    const auto frame = capture.subspan(6);
    Json reads = Json::array();
    // The base date is fixed, so the dates of the reads depend on the capture and not on the day
    // of the run. Passing true to Read keeps the date of a gap in the answer.
    for (const auto& read : VorProfileFrameCodec::Parse(
             frame, interval, DateTime(2026, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc), rollOver, indexOffset))
        reads.push_back(Read(read, true));
    // The CRC result is reported and does not decide whether Parse is called, so a frame with a
    // wrong CRC can show its reads beside CrcValid false.
    return Json{{"CrcValid", VorProfileFrameCodec::CheckCRC(frame)},
                {"StartingRead", VorProfileFrameCodec::StartingRead(frame)},
                {"FrameLength", VorProfileFrameCodec::FrameLength(frame)},
                {"Reads", std::move(reads)}};
}

// A row ties a capture directory to its decoder and to the fuzz target whose input form that
// decoder follows. The Vor requests have no such target and give nullopt. A decoder that changes
// how it reads its leading bytes no longer fits the corpus named in its row. The list is static,
// so the reference given to the suite stays valid.
const std::vector<Family>& Families() {
    static const std::vector<Family> families{
        {"endpoint/captures/status", DecodeStatus, Corpus{"fuzz_status_parse"}},
        {"endpoint/captures/history", DecodeHistory, Corpus{"fuzz_history_block"}},
        {"endpoint/captures/cellular_replies", DecodeCellularReply, Corpus{"fuzz_cellular_replies"}},
        {"endpoint/captures/cellular_encoder_read", DecodeEncoderRead, Corpus{"fuzz_cellular_encoder_read"}},
        {"endpoint/captures/radio", DecodeRadio, Corpus{"fuzz_radio_packets"}},
        {"endpoint/captures/vor_radio_coding", DecodeVorRadioCoding, Corpus{"fuzz_radio_vor_frame"}},
        {"endpoint/captures/vor_requests", DecodeVorRequest, std::nullopt},
        {"endpoint/captures/vor_replies", DecodeVorReply, Corpus{"fuzz_vor_replies"}},
        {"endpoint/captures/vor_profile_frames", DecodeVorProfileFrame, Corpus{"fuzz_vor_profile_frame"}},
    };
    return families;
}

OSTREL_CAPTURE_SUITE(EndpointCaptures, "endpoint", Families())

}  // namespace
