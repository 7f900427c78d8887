#pragma once
// The one exchange every Zel infrared command makes: a new request of the
// command's code with a little-endian body, a reply of the same code.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/zel/ir/SetResponse.hpp"
#include "endpoint/zel/ir/Unit.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

using BodyWriter = std::function<void(IO::StreamBase& body)>;

struct ZelExchangeSettings {
    int32_t Attempts = 1;
    int32_t ReadAttempts = 1;
    // Body offsets kept out of the block log.
    std::size_t SecretOffset = 0;
    std::size_t SecretCount = 0;
};

class ZelExchange {
public:
    ZelExchange() = delete;

    // The reply body, positioned at its start. A reply of another type fails
    // with "Response message type mismatch expected {0:X2}".
    static std::shared_ptr<IO::Stream> Send(IRawCommunications& channel, Services::IClock& clock, int32_t code,
                                            const BodyWriter& body = nullptr, const ZelExchangeSettings& settings = {});
    // As Send; a body shorter than minimumLength fails rather than being read past its end.
    static std::shared_ptr<IO::Stream> Get(IRawCommunications& channel, Services::IClock& clock, int32_t code,
                                           std::size_t minimumLength, const BodyWriter& body = nullptr,
                                           const ZelExchangeSettings& settings = {});
    // The first reply body byte, passed on unchecked.
    static SetResponse Set(IRawCommunications& channel, Services::IClock& clock, int32_t code,
                           const BodyWriter& body = nullptr, const ZelExchangeSettings& settings = {});

    // Fails with a clear error when fewer than minimumLength bytes remain.
    static void RequireLength(const IO::Stream& body, int32_t code, std::size_t minimumLength);
};

// The base of the command classes: the channel and the clock of their exchanges.
class ZelIRCommand {
protected:
    // The channel must outlive the command.
    ZelIRCommand(IRawCommunications& comLayer, Services::IClock& clock);
    ~ZelIRCommand() = default;

    std::shared_ptr<IO::Stream> Exchange(int32_t code, std::size_t minimumLength, const BodyWriter& body = nullptr,
                                         const ZelExchangeSettings& settings = {}) const;
    SetResponse SetValue(int32_t code, const BodyWriter& body = nullptr) const;

    IRawCommunications& comLayer;
    Services::IClock& clock;
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
