/*
 * Puts the valve endpoint's requests into exchanges of a type byte and an optional one-byte body.
 * They all pass through one helper that fetches the reply and refuses one too short for the value
 * wanted; the public functions differ in request type, size and channel. The reads and orders do
 * not check what kind of endpoint answers, so callers run RequireValve first.
 */
#include "commands/valve/ZelValve.hpp"

#include <fmt/format.h>

#include "commands/base/IrCommand.hpp"
#include "commands/valve/PelagonValve.hpp"
#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "errors/ForwardErrorException.hpp"
#include "transport/CancellableChannel.hpp"

namespace Varnok::Ostrel::Commands::ZelValve {

namespace {

using Domain::Communication::ForwardErrorException;
using Varnok::Communication::Teskar::Zel::Model::FirmwareType;

// The reply body, checked to hold `size` bytes: a cut reply is an error, not
// a value made of the stream's end-of-data marks.
IO::LittleEndianStream Body(Varnok::Communication::IRawCommunications& channel, uint8_t type,
                            std::optional<uint8_t> payload, int64_t size, Services::IClock& clock) {
    // Without a payload nothing is written, so the request goes out with an empty body; a payload
    // of 0 is still sent as a byte.
    const auto write = [&](IO::LittleEndianStream& s) {
        if (payload) s.WriteByte(*payload);
    };
    const auto body = ISuspendedCommunicationsExtensions::GetZelResponse(channel, type, write, clock);
    // Counts from the stream's current position, not its start. A length of 5 at position 4 leaves
    // one byte, enough for a position but too short for the status word. Surplus bytes are
    // accepted.
    if (body->Length() - body->Position() < size)
        throw FormatException(fmt::format("The valve's reply to request 0x{:02X} is too short.", type));
    return IO::LittleEndianStream(body);
}

}  // namespace

void RequireValve(const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion) {
    if (firmwareVersion.Type != FirmwareType::Valve) ThrowActionNotSupported();
}

uint8_t GetPosition(ZelComms& zel, Services::IClock& clock) {
    return Body(*zel.RawComms(), ReadPosition, std::nullopt, 1, clock).ReadByte();
}

uint8_t GetPosition(ZelComms& zel, Services::IClock& clock, const std::function<bool()>& cancelled) {
    // The wrapper must live until the exchange is over, and serves this one read only.
    Varnok::Communication::CancellableChannel channel(*zel.RawComms(), cancelled, clock);
    return Body(channel, ReadPosition, std::nullopt, 1, clock).ReadByte();
}

uint16_t GetStatusWord(ZelComms& zel, Services::IClock& clock) {
    return Body(*zel.RawComms(), ExtendedStatus, std::nullopt, 2, clock).ReadUInt16();
}

uint16_t GetStatusWord(ZelComms& zel, Services::IClock& clock, const std::function<bool()>& cancelled) {
    Varnok::Communication::CancellableChannel channel(*zel.RawComms(), cancelled, clock);
    return Body(channel, ExtendedStatus, std::nullopt, 2, clock).ReadUInt16();
}

uint8_t GetResult(ZelComms& zel, uint8_t messageType, std::optional<uint8_t> body, Services::IClock& clock) {
    return Body(*zel.RawComms(), messageType, body, 1, clock).ReadByte();
}

// A return does not mean acceptance: 0xFF passes through just as 0x00 does, so each caller tests
// for those itself.
void JudgeRefusal(uint8_t result) {
    if (result == MoveThroughEndpoint)
        throw ForwardErrorException(
            PelagonValve::ValveError("DI-110", "Valve movement not allowed directly. Use attached Endpoint."));
    if (result == TooManyMovements)
        throw ForwardErrorException(PelagonValve::ValveError("DI-111", "Valve has exceeded successive movements."));
}

}  // namespace Varnok::Ostrel::Commands::ZelValve
