/*
 * Performs one request and reply on the channel. The header's templates and the bodiless overload
 * here all end in the virtual Exchange, which writes the little-endian body, obtains the reply,
 * checks its type and returns a copy of the remaining bytes.
 */
#include "endpoint/cellular/CellularCommandSender.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "endpoint/cellular/CellularReplyStream.hpp"
#include "endpoint/cellular/TeskarCelluarIRRequest.hpp"
#include "transport/ExtendedIRResponse.hpp"

namespace Varnok::Communication::Teskar::Cellular {

CellularCommandSender::CellularCommandSender(IRawCommunications& coms, Services::IClock& clock)
    : coms_(coms), clock_(clock) {}

SetResponse CellularCommandSender::SendRequest(uint8_t messageType, int32_t retries, int32_t readAttempts) {
    return SendRequest(
        messageType, [](IO::StreamBase&) {}, FirstByte, retries, readAttempts);
}

SetResponse CellularCommandSender::FirstByte(IO::StreamBase& reader) {
    return static_cast<SetResponse>(reader.ReadByte());
}

std::shared_ptr<IO::Stream> CellularCommandSender::Exchange(uint8_t messageType, const PayloadWriter& buildPayload,
                                                            int32_t retries, int32_t readAttempts,
                                                            std::optional<Secret> secret) {
    TeskarCelluarIRRequest request(coms_, retries, readAttempts, clock_);
    request.SetMessageType(messageType);
    if (buildPayload) {
        IO::LittleEndianStream writer(request.GetRequestStream());
        buildPayload(writer);
    }
    // Must come before GetResponse, so that the mark is in place for the exchange.
    if (secret) request.MarkBodySecret(secret->Offset, secret->Count);
    const auto response = request.GetResponse();
    // The text gives the expected type only, as two hex digits: 10 appears as 0A.
    if (response->MessageType() != messageType)
        throw ReplyException(fmt::format("Response message type mismatch expected {:02X}", messageType));
    const auto body = response->GetResponseStream();
    // Copies from the current position onward: length 12 at position 2 gives 10 bytes. An empty
    // body skips Read and gives an empty stream.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(body->Length() - body->Position()));
    if (!bytes.empty()) body->Read(bytes);
    return std::make_shared<CellularReplyStream>(std::move(bytes));
}

}  // namespace Varnok::Communication::Teskar::Cellular
