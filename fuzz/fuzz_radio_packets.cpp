// Whatever the air delivers must never stop the receive path: every input is
// cut, parsed and dispatched, and a callback still sees later packets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "transport/CrossOverRawCommunications.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Varnok::Communication;
    auto end = std::make_unique<CrossOverRawCommunications>();
    auto& far = end->CrossCommunications();
    Teskar::TransceiverProtocol protocol(std::move(end), Varnok::Services::SystemClock::Instance());
    int seen = 0;
    protocol.RegisterCallback([&](const Teskar::PacketPtr&) { ++seen; });
    far.Write(std::span<const uint8_t>(data, size));
    const uint8_t keepAlive[] = {0x4B, 0x01, 0x00, 0x4B, 0x01, 0x00};
    far.Write(keepAlive);
    // A whole valid reply right behind: a cut or noise header the input ends
    // in must not hold it back.
    const uint8_t ack[] = {0x00};
    far.Write(Teskar::Zel::RF::ZelFramingPacket::Encode(0, 1000, 0x35, ack));
    if (seen == 0) __builtin_trap();
    return 0;
}
