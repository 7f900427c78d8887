/*
 * Runs the request and reply exchange that the command classes share. Set calls Get, Get calls
 * Send, and each adds a check or conversion: Send matches the reply's type, Get its minimum
 * length, and Set reads the result byte. ZelIRCommand supplies the stored channel and clock.
 */
#include "endpoint/zel/ir/ZelExchange.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

std::shared_ptr<IO::Stream> ZelExchange::Send(IRawCommunications& channel, Services::IClock& clock, int32_t code,
                                              const BodyWriter& body, const ZelExchangeSettings& settings) {
    const auto type = static_cast<uint8_t>(code);
    TeskarZelIRRequest request(channel, settings.Attempts, settings.ReadAttempts, clock);
    request.SetMessageType(type);
    // An empty writer means a request without a body; calling an empty std::function would throw.
    if (body) {
        // This wrapper sets the byte order for body writers: 28799, or 0x707F, goes out as 7F 70.
        IO::LittleEndianStream writer(request.GetRequestStream());
        body(writer);
    }
    // Has to come before GetResponse, which carries out the exchange. The default count of 0 marks
    // no bytes.
    request.MarkBodySecret(settings.SecretOffset, settings.SecretCount);
    const auto response = request.GetResponse();
    if (response->MessageType() != type)
        throw ReplyException(fmt::format("Response message type mismatch expected {:02X}", type));
    return response->GetResponseStream();
}

std::shared_ptr<IO::Stream> ZelExchange::Get(IRawCommunications& channel, Services::IClock& clock, int32_t code,
                                             std::size_t minimumLength, const BodyWriter& body,
                                             const ZelExchangeSettings& settings) {
    auto reply = Send(channel, clock, code, body, settings);
    RequireLength(*reply, code, minimumLength);
    return reply;
}

SetResponse ZelExchange::Set(IRawCommunications& channel, Services::IClock& clock, int32_t code, const BodyWriter& body,
                             const ZelExchangeSettings& settings) {
    // Requiring one byte ensures that ReadByte has something to read; an empty body throws
    // instead.
    const auto reply = Get(channel, clock, code, 1, body, settings);
    return static_cast<SetResponse>(reply->ReadByte());
}

void ZelExchange::RequireLength(const IO::Stream& body, int32_t code, std::size_t minimumLength) {
    // Counts from the current position, so bytes already read do not help to meet the minimum.
    const auto remaining = body.Length() - body.Position();
    // The cast keeps the comparison signed. A negative remainder, from a position past the end,
    // must count as too short and not as a huge unsigned number.
    if (remaining < static_cast<int64_t>(minimumLength))
        throw ReplyException(fmt::format("Response message {:02X} too short: expected {} bytes, received {}",
                                         static_cast<uint8_t>(code), minimumLength, remaining));
}

// The clock is held by reference like the channel, so it must outlive the command too.
ZelIRCommand::ZelIRCommand(IRawCommunications& comLayer, Services::IClock& clock) : comLayer(comLayer), clock(clock) {}

std::shared_ptr<IO::Stream> ZelIRCommand::Exchange(int32_t code, std::size_t minimumLength, const BodyWriter& body,
                                                   const ZelExchangeSettings& settings) const {
    return ZelExchange::Get(comLayer, clock, code, minimumLength, body, settings);
}

// Uses the default settings: one attempt, one read attempt and no secret bytes.
SetResponse ZelIRCommand::SetValue(int32_t code, const BodyWriter& body) const {
    return ZelExchange::Set(comLayer, clock, code, body);
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
