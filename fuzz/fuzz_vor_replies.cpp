// Vor replies are outside input: the reply codecs and the readers over a
// channel must end every input with a reply or a clear error. Byte 0 picks
// the path, byte 1 the fixed reply's length; the rest is what the device sent.
// The codecs must agree with themselves: feeding what NeedMore asks for
// reaches the answer the whole input gives.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

#include "FuzzClock.hpp"
#include "core/Exceptions.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/vor/TeskarVorIRRequest.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication;
using namespace Varnok::Communication::Teskar::Vor;

using Varnok::Fuzzing::FuzzClock;

using Decode = std::function<Decoded<VorReply>(std::span<const uint8_t>)>;

void Consistent(const Decode& decode, std::span<const uint8_t> device) {
    const auto whole = decode(device);
    std::size_t have = 0;
    for (;;) {
        const auto answer = decode(device.first(have));
        const auto* more = std::get_if<NeedMore>(&answer);
        if (!more) {
            if (answer.index() != whole.index()) __builtin_trap();
            if (const auto* reply = std::get_if<VorReply>(&answer)) {
                const auto& other = std::get<VorReply>(whole);
                if (reply->Consumed != other.Consumed || reply->Consumed > device.size()) __builtin_trap();
                if (reply->Payload.size() + 1 != reply->Consumed) __builtin_trap();
            }
            return;
        }
        if (more->Count == 0) __builtin_trap();
        if (have + more->Count > device.size()) {
            if (!std::holds_alternative<NeedMore>(whole)) __builtin_trap();
            return;
        }
        have += more->Count;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const uint8_t mode = data[0];
    const std::size_t length = data[1];
    const std::span<const uint8_t> device(data + 2, size - 2);
    FuzzClock clock;

    CrossOverRawCommunications host;
    bool answered = false;
    host.CrossCommunications().AddDataReceived([&](IRawCommunications& sender, const DataReceivedEventArgs&) {
        if (!answered) sender.Write(device);
        answered = true;
    });
    try {
        switch (mode & 0x7) {
            case 0: Consistent([length](auto b) { return VorFixedReplyCodec::Decode(0x78, length, b); }, device); break;
            case 1: Consistent([](auto b) { return VorVariableReplyCodec::Decode(0x78, b); }, device); break;
            case 2: {
                host.CrossCommunications().Write(device);
                answered = true;
                const auto payload =
                    TeskarVorIRResponseReader(host, 0x78, static_cast<int32_t>(length), clock).ReadResponse();
                if (payload.size() != length) __builtin_trap();
                break;
            }
            case 3: {
                host.CrossCommunications().Write(device);
                answered = true;
                const auto payload = TeskarVorVariableIRResponseReader(host, 0x78, clock).ReadResponse();
                if (payload.size() < 3 || payload.size() != payload[2] + 3u) __builtin_trap();
                break;
            }
            default: {
                TeskarVorIRRequest request(host, static_cast<int32_t>(length), clock);
                request.SetMessageType(mode);
                auto body = request.GetResponse()->GetResponseStream();
                while (body->ReadByte() >= 0) {
                }
                break;
            }
        }
    } catch (const Varnok::Exception&) {
        // a clear error is a correct answer to bad input
    }
    return 0;
}
