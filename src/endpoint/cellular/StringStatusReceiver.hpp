#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "transport/ExtendedIRResponse.hpp"
#include "transport/IResponseReader.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// Follows a long-running endpoint task: every Receive reads one extended
// reply, which is either the task's end (the success test accepts it) or a
// progress text of the expected type.
class StringStatusReceiver {
public:
    using SuccessHandler = std::function<bool(const Requests::ExtendedIRResponse& reply)>;

    StringStatusReceiver(std::unique_ptr<Requests::IResponseReader> reader, uint8_t expectedMessageType,
                         SuccessHandler successHandler);

    // "Success" or "Error Encountered" for the end (its first body byte 0 or
    // not); the text of a reply of the expected type; none for any other reply.
    std::optional<std::string> Receive();

private:
    std::unique_ptr<Requests::IResponseReader> reader_;
    uint8_t expectedMessageType_;
    SuccessHandler successHandler_;
};

}  // namespace Varnok::Communication::Teskar::Cellular
