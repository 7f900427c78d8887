/*
 * Runs one request and reply per block, for reads and writes alike. Each call builds its own
 * LCDRequest on the shared channel and clock, and Exchange checks the reply before its body is
 * used.
 */
#include "transport/register/LCDCommand.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "transport/register/LCDRequest.hpp"

namespace Varnok::Communication::LCDRegister::IR {

namespace {

std::shared_ptr<IO::Stream> Exchange(LCDRequest& request, uint8_t replyType, std::size_t size) {
    const auto response = request.GetResponse();
    // The type is checked first, so a reply to something else is reported as such and not as a
    // short one.
    if (response->MessageType() != replyType) {
        throw ReplyException(fmt::format("Response message type missmatch expected 0x{:02X}", replyType));
    }
    auto body = response->GetResponseStream();
    const auto length = static_cast<std::size_t>(body->Length());
    // Only a lower bound: a longer body is accepted and its extra bytes stay unread.
    if (length < size) {
        throw ReplyException(fmt::format("Response message too short: expected {} bytes, received {}", size, length));
    }
    return body;
}

}  // namespace

LCDCommand::LCDCommand(IRawCommunications& communications, Services::IClock& clock)
    : communications(communications), clock(&clock) {}

std::shared_ptr<IO::Stream> LCDCommand::ReadBlock(uint8_t requestType, uint8_t replyType, std::size_t size) {
    LCDRequest request(communications, *clock);
    request.SetMessageType(requestType);
    return Exchange(request, replyType, size);
}

Model::ProgramResponse LCDCommand::WriteBlock(uint8_t requestType,
                                              const std::function<void(IO::StreamBase&)>& writeBody) {
    LCDRequest request(communications, *clock);
    request.SetMessageType(requestType);
    {
        // The inner scope ends the writer's life before Exchange asks for the response.
        IO::LittleEndianStream body(request.GetRequestStream());
        writeBody(body);
    }
    // Size 1 guarantees an outcome byte for the read below.
    auto reply = Exchange(request, ProgramReplyType, 1);
    // Cast without a range check, so a code that is no enumerator reaches the caller unchanged.
    return static_cast<Model::ProgramResponse>(reply->ReadByte());
}

}  // namespace Varnok::Communication::LCDRegister::IR
