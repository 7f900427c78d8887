/*
 * Builds request frames and recognises reply frames over plain byte spans, so the caller decides
 * when to read more. A reply decoder answers NeedMore with the number of bytes still missing, Bad
 * with a reason, or a VorReply whose payload is a view that lives no longer than the caller's
 * buffer. The profile decoder adds a checksum test to the variable-length one, and its payload is
 * what Parse turns into dated reads. Requests and profile frames share one CRC object per thread.
 */
#include "endpoint/vor/VorFrames.hpp"

#include <memory>
#include <variant>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/CRC16.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace {

// One configured instance per thread: the parameter set is looked up once.
CRC16& VorCrcAlgorithm() {
    thread_local const std::unique_ptr<CRC16> crc = CRC16::Create("Vor");
    return *crc;
}

// Least significant byte first: 01 02 03 gives 0x030201. The caller must know that at + 2 lies
// inside the span.
std::uint32_t U24(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16;
}

Bad WrongStart(std::uint8_t header, std::uint8_t value) {
    return Bad{FrameFault::WrongStartByte,
               fmt::format("Expected the start byte {:02X}, received {:02X}", header, value)};
}

}  // namespace

std::uint16_t VorCrc(std::span<const std::uint8_t> bytes) {
    auto& crc = VorCrcAlgorithm();
    // Later calls on this thread reuse the object, so it is reset before hashing and again once
    // the result is copied out.
    crc.Initialize();
    crc.HashCore(bytes, 0, static_cast<std::int32_t>(bytes.size()));
    crc.HashFinal();
    const std::uint16_t value = crc.RunningCrc();
    crc.Initialize();
    return value;
}

std::vector<std::uint8_t> VorRequestCodec::Encode(std::uint8_t messageType, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame(PayloadOffset + payload.size());
    frame[0] = RequestHeader;
    frame[3] = messageType;
    std::copy(payload.begin(), payload.end(), frame.begin() + PayloadOffset);
    // Runs after the type and payload are in place, since the CRC covers them. A 2-byte payload
    // gives a 6-byte frame with the CRC taken over its last 3 bytes.
    const std::uint16_t crc = VorCrc(std::span<const std::uint8_t>(frame).subspan(3));
    frame[CrcOffset] = static_cast<std::uint8_t>(crc >> 8);
    frame[CrcOffset + 1] = static_cast<std::uint8_t>(crc);
    return frame;
}

Decoded<VorReply> VorFixedReplyCodec::Decode(std::uint8_t header, std::size_t payloadLength,
                                             std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return NeedMore{1};
    if (bytes[0] != header) return WrongStart(header, bytes[0]);
    const std::size_t whole = 1 + payloadLength;
    if (bytes.size() < whole) return NeedMore{whole - bytes.size()};
    return VorReply{bytes.subspan(1, payloadLength), whole};
}

Decoded<VorReply> VorVariableReplyCodec::Decode(std::uint8_t header, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return NeedMore{1};
    if (bytes[0] != header) return WrongStart(header, bytes[0]);
    if (bytes.size() < 1 + FixedLength) return NeedMore{1 + FixedLength - bytes.size()};
    // The start byte shifts the length byte to index 3. A length of 10 makes 14 bytes in total, of
    // which the payload keeps 13.
    const std::size_t whole = 1 + FixedLength + bytes[FixedLength];
    if (bytes.size() < whole) return NeedMore{whole - bytes.size()};
    return VorReply{bytes.subspan(1, whole - 1), whole};
}

Decoded<VorReply> VorProfileFrameCodec::Decode(std::uint8_t header, std::span<const std::uint8_t> bytes) {
    auto decoded = VorVariableReplyCodec::Decode(header, bytes);
    const auto* reply = std::get_if<VorReply>(&decoded);
    // NeedMore and Bad pass through untouched. A complete reply has at least 3 payload bytes, so
    // the message below can index the first two.
    if (reply == nullptr || CheckCRC(reply->Payload)) return decoded;
    const auto frame = reply->Payload;
    return Bad{FrameFault::CrcMismatch,
               fmt::format("Profile frame CRC mismatch (Calculated = {:04X}, Received = {:02X}{:02X})",
                           VorCrc(frame.subspan(2)), frame[0], frame[1])};
}

bool VorProfileFrameCodec::CheckCRC(std::span<const std::uint8_t> frame) {
    if (frame.size() < 3) return false;
    const auto expected = static_cast<std::uint16_t>(frame[0] << 8 | frame[1]);
    return VorCrc(frame.subspan(2)) == expected;
}

std::uint16_t VorProfileFrameCodec::StartingRead(std::span<const std::uint8_t> frame) {
    if (frame.size() < 5) return 0;
    return static_cast<std::uint16_t>(frame[3] | frame[4] << 8);
}

std::int32_t VorProfileFrameCodec::FrameLength(std::span<const std::uint8_t> frame) {
    // A length of 6 is the 2-byte starting number plus the 4-byte first read. Each further read
    // takes 3 bytes, so 12 means 3 reads.
    if (frame.size() < 3 || frame[2] < 6) return 0;
    return (frame[2] - 6) / 3 + 1;
}

std::vector<TeskarProfileRead> VorProfileFrameCodec::Parse(std::span<const std::uint8_t> frame, std::uint16_t interval,
                                                           const DateTime& timeBase, std::int32_t rollOver,
                                                           std::int32_t indexOffset) {
    // The wrap-around is a modulo by the register's roll-over.
    if (rollOver <= 0) throw ArgumentOutOfRangeException("rollOver", "The roll-over must be at least 1.");
    std::vector<TeskarProfileRead> reads;
    if (frame.size() <= RecordOffset - 1) return reads;

    const std::int32_t count = FrameLength(frame);
    std::int32_t number = StartingRead(frame);
    const auto dateOf = [&](std::int32_t readNumber) {
        return timeBase.AddMinutes(-static_cast<double>(interval) *
                                   (static_cast<double>(indexOffset) + readNumber - 1));
    };
    if (count <= 0) return reads;
    reads.reserve(static_cast<std::size_t>(count));

    // The low 28 bits are the register value, bit 31 is tamper and bit 30 is leak.
    const std::uint32_t head = U24(frame, FirstReadOffset) | static_cast<std::uint32_t>(frame[FirstReadOffset + 3])
                                                                 << 24;
    // Held in 64 bits: a run of deltas may not overflow before it wraps.
    std::int64_t running = head & 0x0FFFFFFF;
    TeskarProfileRead first;
    first.RawReading = static_cast<std::int32_t>(running);
    first.FullReading = static_cast<std::uint32_t>(running);
    first.ReadingDate = dateOf(number);
    first.SetTamper((head & 0x80000000u) != 0);
    first.SetLeak((head & 0x40000000u) != 0);
    first.SetReverseFlow(false);
    first.Valid = true;
    reads.push_back(std::move(first));

    // Ends at the announced count or at the last whole 3-byte record, whichever comes first, so a
    // short frame yields fewer reads.
    for (std::size_t i = RecordOffset; i + 3 <= frame.size() && static_cast<std::int32_t>(reads.size()) < count;
         i += 3) {
        --number;
        TeskarProfileRead read;
        read.ReadingDate = dateOf(number);
        const std::uint32_t record = U24(frame, i);
        // Tested before the bits are split, because 0xFFFFFF would otherwise read as a delta of -1
        // with both alarms set. A gap keeps its date and place but leaves the running value alone,
        // so the next delta builds on the last real read.
        if (record == Gap) {
            reads.push_back(std::move(read));
            continue;
        }
        std::int32_t delta = static_cast<std::int32_t>(record & 0xFFFFF);
        // Sign extension of a 20-bit two's complement number: 0xFFFFE is 1,048,574, and taking off
        // 1,048,576 gives -2.
        if ((delta & 0x80000) != 0) delta -= 0x100000;
        running += delta;
        // A register counts modulo its roll-over, backwards as well as forwards.
        running %= rollOver;
        // A C++ remainder keeps the sign of the dividend. With a roll-over of 1,000,000, a
        // register at 5 and a delta of -10 give -5, which becomes 999,995.
        if (running < 0) running += rollOver;
        read.FullReading = static_cast<std::uint32_t>(running);
        // RawReading holds the delta here, but the absolute register value in the first read.
        read.RawReading = delta;
        read.Consumption = delta;
        read.SetTamper((record & 0x800000) != 0);
        read.SetLeak((record & 0x400000) != 0);
        read.SetReverseFlow(false);
        read.Valid = true;
        reads.push_back(std::move(read));
    }
    return reads;
}

}  // namespace Varnok::Communication::Teskar::Vor
