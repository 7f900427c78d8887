/*
 * Turns each reply into a status text. The success test is asked before the message type is
 * compared, so a reply that both would accept counts as the task's end. An empty result says only
 * that this reply was of another type.
 */
#include "endpoint/cellular/StringStatusReceiver.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/StreamExtensions.hpp"
#include "core/text/Encoding.hpp"

namespace Varnok::Communication::Teskar::Cellular {

StringStatusReceiver::StringStatusReceiver(std::unique_ptr<Requests::IResponseReader> reader,
                                           uint8_t expectedMessageType, SuccessHandler successHandler)
    : reader_(std::move(reader)),
      expectedMessageType_(expectedMessageType),
      successHandler_(std::move(successHandler)) {
    // Tests the member because the parameter has been moved from. An empty success handler is
    // accepted, and then no reply counts as the end.
    if (!reader_) throw ArgumentNullException("reader");
}

std::optional<std::string> StringStatusReceiver::Receive() {
    const Requests::ExtendedIRResponse reply(reader_->ReadResponse());
    const auto body = reply.GetResponseStream();
    if (successHandler_ && successHandler_(reply)) {
        const auto first = body->ReadByte();
        // An end without a result byte is no success.
        return first == 0 ? "Success" : "Error Encountered";
    }
    if (reply.MessageType() != expectedMessageType_) return std::nullopt;
    return StreamExtensions::ReadString(*body, Text::Encoding::ASCII());
}

}  // namespace Varnok::Communication::Teskar::Cellular
