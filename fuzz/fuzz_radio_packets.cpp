// Whatever the air delivers must never stop the receive path: every input is
// cut, parsed and dispatched, and a callback still sees later packets. The
// frames cut from it are the same however the port's reads split it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzClock.hpp"
#include "SplitScan.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

void RadioStrategies(Varnok::Communication::Scanning::PacketScanner& scanner) {
    Varnok::Communication::Teskar::AddRadioStrategiesTo(scanner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Varnok::Communication;
    // Every split is a scan of its own: the square of the size.
    if (size <= 2048) Varnok::Fuzzing::ExpectSplitRule(RadioStrategies, std::span(data, size), Teskar::RadioByteGap);

    Varnok::Fuzzing::FuzzClock clock;
    auto end = std::make_unique<CrossOverRawCommunications>();
    auto& far = end->CrossCommunications();
    Teskar::TransceiverProtocol protocol(std::move(end), clock);
    int seen = 0;
    protocol.RegisterCallback([&](const Teskar::PacketPtr&) { ++seen; });
    far.Write(std::span<const uint8_t>(data, size));
    const uint8_t keepAlive[] = {0x4B, 0x01, 0x00, 0x4B, 0x01, 0x00};
    far.Write(keepAlive);
    // A reply behind it, then a byte of noise after a pause: a frame the input
    // opens and whose bytes never came is given up, one held for a frame
    // inside it settled, and something of what follows is seen. (A noise
    // frame whose check holds may take the reply among its bytes.)
    const uint8_t ack[] = {0x00};
    far.Write(Teskar::Zel::RF::ZelFramingPacket::Encode(0, 1000, 0x35, ack));
    clock.Sleep(Teskar::RadioByteGap + Varnok::Services::Milliseconds(1));
    const uint8_t noise[] = {0x00};
    far.Write(noise);
    if (seen == 0) __builtin_trap();
    return 0;
}
