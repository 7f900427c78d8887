// Whatever the air delivers must never stop the receive path: every input is
// cut, parsed and dispatched, and a callback still sees later packets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzClock.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "transport/CrossOverRawCommunications.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Varnok::Communication;
    Varnok::Fuzzing::FuzzClock clock;
    auto end = std::make_unique<CrossOverRawCommunications>();
    auto& far = end->CrossCommunications();
    Teskar::TransceiverProtocol protocol(std::move(end), clock);
    int seen = 0;
    protocol.RegisterCallback([&](const Teskar::PacketPtr&) { ++seen; });
    far.Write(std::span<const uint8_t>(data, size));
    const uint8_t keepAlive[] = {0x4B, 0x01, 0x00, 0x4B, 0x01, 0x00};
    far.Write(keepAlive);
    // A whole valid reply right behind: no frame the input opens may swallow
    // it, and one still short of its bytes is given up when a byte of noise
    // comes after a pause.
    const uint8_t ack[] = {0x00};
    far.Write(Teskar::Zel::RF::ZelFramingPacket::Encode(0, 1000, 0x35, ack));
    clock.Sleep(Teskar::RadioByteGap + Varnok::Services::Milliseconds(1));
    const uint8_t noise[] = {0x00};
    far.Write(noise);
    if (seen == 0) __builtin_trap();
    return 0;
}
