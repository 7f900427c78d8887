/*
 * Runs each Vor command as one request with a fixed-length reply. Memory reads and writes put the
 * address in front of their payload and go through Send, which strips the first two reply bytes.
 */
#include "endpoint/vor/VorCommands.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/Stream.hpp"
#include "endpoint/vor/TeskarVorIRRequest.hpp"

namespace Varnok::Communication::Teskar::Vor {

std::vector<uint8_t> VorExchange::Send(IRawCommunications& channel, Services::IClock& clock, uint8_t type,
                                       std::span<const uint8_t> payload, int32_t replyLength,
                                       const VorExchangeSettings& settings) {
    TeskarVorIRRequest request(channel, replyLength, clock);
    request.SetMessageType(type);
    request.GetRequestStream()->Write(payload);
    request.MarkBodySecret(settings.SecretOffset, settings.SecretCount);
    const auto response = request.GetResponse();
    // The cast holds because TeskarVorIRRequest::GetResponse creates no other response type.
    const auto payloadBytes = static_cast<const TeskarVorIRResponse&>(*response).Payload();
    if (payloadBytes.size() <= 2) return {};
    return std::vector<uint8_t>(payloadBytes.begin() + 2, payloadBytes.end());
}

std::vector<uint8_t> VorMemory::Read(IRawCommunications& channel, Services::IClock& clock, uint16_t address,
                                     uint8_t count) {
    // One byte at 0x0213 is asked for as 13 02 00 00 01; the reply has 3 bytes, of which Send
    // returns the last. The sum count + 2 is an int, so 255 gives 257 and does not wrap.
    const uint8_t payload[]{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), 0x00, 0x00, count};
    return VorExchange::Send(channel, clock, MessageTypes::ReadMemory, payload, count + 2);
}

void VorMemory::Write(IRawCommunications& channel, Services::IClock& clock, uint16_t address,
                      std::span<const uint8_t> data) {
    std::vector<uint8_t> payload{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), 0x00, 0x00};
    payload.insert(payload.end(), data.begin(), data.end());
    // With a reply length of 0 there is no data to return, so a failed write shows only as an
    // exception.
    VorExchange::Send(channel, clock, MessageTypes::WriteMemory, payload, 0);
}

}  // namespace Varnok::Communication::Teskar::Vor
