/*
 * Translates between raw bytes and frames, holding no state between calls. Decode tests the bytes
 * in arrival order and stops at the first test that fails, giving either a count of bytes still
 * needed or a fault; past the last test it cuts out the payload and computes the integrity value
 * for comparison. Encode builds the same layout through a stream whose factory fixes the byte
 * order.
 */
#include "platform/protocol/PelagonFrameCodec.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Pelagon {

std::optional<IO::StreamFactory> PelagonFrameCodec::StreamFactoryFor(uint8_t order) {
    if (order == LittleEndianOrder) return IO::StreamFactory(&IO::LittleEndianStream::Create);
    if (order == BigEndianOrder) return IO::StreamFactory(&IO::BigEndianStream::Create);
    return std::nullopt;
}

// An order other than F0 is read as little-endian, so the order byte must be checked first, as
// Decode does.
uint16_t PelagonFrameCodec::ReadWord(uint8_t order, uint8_t first, uint8_t second) {
    return order == BigEndianOrder ? static_cast<uint16_t>(first << 8 | second)
                                   : static_cast<uint16_t>(second << 8 | first);
}

Communication::Frames::Decoded<PelagonFrame> PelagonFrameCodec::Decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return Communication::Frames::NeedMore{2};
    if (bytes[0] != Sync)
        return Communication::Frames::Bad{Communication::Frames::FrameFault::WrongStartByte,
                                          "Not a Pelagon frame: no sync byte."};
    if (bytes.size() < 2) return Communication::Frames::NeedMore{1};
    const uint8_t order = bytes[1];
    const auto factory = StreamFactoryFor(order);
    if (!factory)
        return Communication::Frames::Bad{Communication::Frames::FrameFault::UnknownFormat,
                                          fmt::format("Not a Pelagon frame: order byte {:02X}.", order)};
    if (bytes.size() < HeaderLength) return Communication::Frames::NeedMore{HeaderLength - bytes.size()};

    // For example, order 0F with bytes 05 90 gives 0x9005: full keys, integrity kind 0x1000 and L
    // = 5. Order F0 carries the same word as 90 05.
    const auto word = LengthWord::Parse(ReadWord(order, bytes[2], bytes[3]));
    auto integrity = IntegrityStrategies::Find(word.IntegrityKind);
    if (!integrity)
        return Communication::Frames::Bad{Communication::Frames::FrameFault::UnknownFormat,
                                          IntegrityStrategies::InvalidKindMessage(word.IntegrityKind)};
    const auto size = static_cast<std::size_t>(integrity->Size());
    // Keeps the unsigned subtraction below from wrapping: with L = 1 and a 2-byte value, covered
    // would be 3, less than the header.
    if (word.Length < size)
        return Communication::Frames::Bad{
            Communication::Frames::FrameFault::ImpossibleLength,
            fmt::format("Pelagon frame length {} leaves no room for its integrity value.", word.Length)};
    const std::size_t total = HeaderLength + word.Length;
    if (bytes.size() < total) return Communication::Frames::NeedMore{total - bytes.size()};

    // With L = 5 and a 2-byte value, total is 9 and covered is 7: payload at offsets 4 to 6,
    // integrity value at 7 and 8.
    const std::size_t covered = total - size;
    IO::MemoryStream tail(bytes.subspan(covered, size), false);
    // The empty deleter is needed because tail lives on the stack; the wrapper must not be used
    // after this call returns.
    const auto wrapped = (*factory)(std::shared_ptr<IO::Stream>(&tail, [](IO::Stream*) {}));
    PelagonFrame frame{order,
                       word,
                       integrity,
                       bytes.subspan(HeaderLength, covered - HeaderLength),
                       integrity->Read(*wrapped),
                       integrity->Calculate(bytes.first(covered)),
                       total};
    return frame;
}

std::vector<uint8_t> PelagonFrameCodec::Encode(const IO::StreamFactory& order, bool isLight,
                                               const IPacketIntegrityStrategy& integrity,
                                               std::span<const uint8_t> payload) {
    // The limit applies to the sum: with a 2-byte integrity value, 4093 payload bytes fit and 4094
    // do not.
    const std::size_t length = payload.size() + static_cast<std::size_t>(integrity.Size());
    if (length > MaxLength)
        throw InvalidOperationException(
            fmt::format("A Pelagon packet of {} payload bytes does not fit the length field of {} bytes.",
                        payload.size(), MaxLength));
    auto memory = std::make_shared<IO::MemoryStream>();
    const auto stream = order(memory);
    stream->WriteByte(Sync).WriteByte(stream->StreamIdentifier());
    // The identifier is ORed in unshifted, so it must already sit in bits 14-12. A full frame of
    // kind 0x1000 with length 5 gives 0x9005.
    stream->WriteUInt16(static_cast<uint16_t>((isLight ? 0 : 0x8000) | integrity.Identifier() | length));
    stream->Write(payload);
    // Taken before the integrity value is written, so that the value covers just the header and
    // payload.
    const auto covered = memory->ToArray();
    integrity.Write(*stream, covered);
    return memory->ToArray();
}

}  // namespace Varnok::Pelagon
