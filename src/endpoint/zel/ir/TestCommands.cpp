/*
 * Listens for a receive test's report without sending a request. The message type and body length
 * are checked before the record is built, so a wrong or short frame throws.
 */
#include "endpoint/zel/ir/TestCommands.hpp"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

Model::ReceiveTestAsyncMessage ReceiveTestCommand::GetAsyncReply() {
    std::vector<uint8_t> payload;
    {
        // The channel lock covers just the read; it is released at the end of this block, before
        // the payload is parsed.
        std::lock_guard<Varnok::Locker> guard(comLayer.Locker());
        Requests::IRResponseReader reader(comLayer, TeskarZelIRRequest::ResponseHeader, 1, clock);
        payload = reader.ReadResponse();
    }
    const Requests::IRResponse response(std::move(payload));
    if (response.MessageType() != SetReceiveTestCommand)
        throw ReplyException(fmt::format("Response message type mismatch expected {:02X}", SetReceiveTestCommand));
    auto body = response.GetResponseStream();
    ZelExchange::RequireLength(*body, SetReceiveTestCommand, 2);
    return Model::ReceiveTestAsyncMessage(*body);
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
