#pragma once
// The one exchange every cellular operation makes: a request of its message
// type with a little-endian body, a reply of the same type whose body a
// formatter reads (or whose first byte is the SetResponse).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/io/LittleEndianStream.hpp"
#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/cellular/CellularIRCommand.hpp"
#include "endpoint/zel/ir/SetResponse.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication::Teskar::Cellular {

using PayloadWriter = std::function<void(IO::StreamBase& writer)>;

template <class F>
concept PayloadBuilder = std::invocable<F, IO::StreamBase&> && std::is_void_v<std::invoke_result_t<F, IO::StreamBase&>>;
template <class F>
concept ResponseFormatter =
    std::invocable<F, IO::StreamBase&> && !std::is_void_v<std::invoke_result_t<F, IO::StreamBase&>>;

class CellularCommandSender {
public:
    static constexpr int32_t DefaultRetries = 1;
    static constexpr int32_t DefaultReadAttempts = 3;

    // The channel must outlive the sender.
    explicit CellularCommandSender(IRawCommunications& coms,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    virtual ~CellularCommandSender() = default;
    CellularCommandSender(const CellularCommandSender&) = delete;
    CellularCommandSender& operator=(const CellularCommandSender&) = delete;

    IRawCommunications& Coms() const { return coms_; }

    template <class Build, ResponseFormatter Format>
    requires PayloadBuilder<Build>
    auto SendRequest(uint8_t messageType, Build&& buildPayload, Format&& formatResponse,
                     int32_t retries = DefaultRetries, int32_t readAttempts = DefaultReadAttempts) {
        auto body = Exchange(messageType, PayloadWriter(std::forward<Build>(buildPayload)), retries, readAttempts);
        IO::LittleEndianStream reader(body);
        return formatResponse(static_cast<IO::StreamBase&>(reader));
    }
    template <ResponseFormatter Format>
    auto SendRequest(uint8_t messageType, Format&& formatResponse, int32_t retries = DefaultRetries,
                     int32_t readAttempts = DefaultReadAttempts) {
        return SendRequest(
            messageType, [](IO::StreamBase&) {}, std::forward<Format>(formatResponse), retries, readAttempts);
    }
    template <PayloadBuilder Build>
    SetResponse SendRequest(uint8_t messageType, Build&& buildPayload, int32_t retries = DefaultRetries,
                            int32_t readAttempts = DefaultReadAttempts) {
        return SendRequest(messageType, std::forward<Build>(buildPayload), FirstByte, retries, readAttempts);
    }
    SetResponse SendRequest(uint8_t messageType, int32_t retries = DefaultRetries,
                            int32_t readAttempts = DefaultReadAttempts);

    // The same forms by command name.
    template <class... A>
    auto SendRequest(CellularIRCommand messageType, A&&... args) {
        return SendRequest(static_cast<uint8_t>(messageType), std::forward<A>(args)...);
    }

protected:
    struct Secret {
        std::size_t Offset;
        std::size_t Count;
    };

    // Runs one exchange and hands back the reply body; a reply of another type
    // fails with "Response message type mismatch expected {0:X2}". Body bytes
    // in `secret` are kept out of the block log.
    virtual std::shared_ptr<IO::Stream> Exchange(uint8_t messageType, const PayloadWriter& buildPayload,
                                                 int32_t retries, int32_t readAttempts,
                                                 std::optional<Secret> secret = std::nullopt);

    Services::IClock& Clock() const { return clock_; }

private:
    static SetResponse FirstByte(IO::StreamBase& reader);

    IRawCommunications& coms_;
    Services::IClock& clock_;
};

}  // namespace Varnok::Communication::Teskar::Cellular
