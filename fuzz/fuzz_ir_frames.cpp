// Device replies and scanned streams are outside input: the codecs, the
// exchange and the scanner must end every input with an answer or a clear error.
// Byte 0 picks the path, byte 1 the start byte; the rest is what the device sent.
// The codecs must also agree with themselves: a frame re-encodes to the bytes
// it was decoded from, and feeding what NeedMore asks for reaches the answer
// the whole input gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "FuzzClock.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/ExtendedIRReqeust.hpp"
#include "transport/IRRequest.hpp"
#include "transport/PacketScanner.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication;

using Varnok::Fuzzing::FuzzClock;

// A length byte (or word) after the start bytes, then that many bytes, the
// last the 8-bit sum of the others; a wrong sum is searched again.
class LengthFrame final : public Scanning::FramingPacket {
public:
    LengthFrame(std::span<const uint8_t> header, bool wide) : raw_(header.begin(), header.end()), wide_(wide) {}
    std::shared_ptr<IO::Stream> RawData() const override { return std::make_shared<IO::MemoryStream>(raw_, false); }
    bool ReadLength(IO::Stream& stream) override {
        if (haveLength_) return true;
        const int64_t need = wide_ ? 2 : 1;
        if (stream.Length() - stream.Position() < need) return false;
        Length = stream.ReadByte();
        if (wide_) Length |= stream.ReadByte() << 8;
        haveLength_ = true;
        return true;
    }
    bool CheckSize(IO::Stream& stream) override { return stream.Length() - stream.Position() >= Length; }
    bool IsCorrupt() const override { return !IsValid; }
    bool LoadFrom(IO::Stream& stream) override {
        std::vector<uint8_t> body(static_cast<std::size_t>(Length));
        if (stream.Read(body) != Length) __builtin_trap();
        uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < body.size(); ++i) sum = static_cast<uint8_t>(sum + body[i]);
        IsValid = !body.empty() && sum == body.back();
        Payload = std::make_shared<IO::MemoryStream>(body, false);
        return IsValid;
    }

private:
    std::vector<uint8_t> raw_;
    bool wide_;
    bool haveLength_ = false;
};

template <class Codec>
std::vector<uint8_t> Reencode(uint8_t header, const typename Codec::Frame& frame) {
    if constexpr (std::is_same_v<Codec, Frames::ExtendedIRCodec>)
        return Codec::Encode(header, frame.Flags, frame.Type, frame.Body);
    else
        return Codec::Encode(header, frame.Type, frame.Body);
}

template <class Codec>
bool SameAnswer(const Frames::Decoded<typename Codec::Frame>& a, const Frames::Decoded<typename Codec::Frame>& b) {
    if (a.index() != b.index()) return false;
    if (const auto* bad = std::get_if<Frames::Bad>(&a)) return *bad == std::get<Frames::Bad>(b);
    if (const auto* more = std::get_if<Frames::NeedMore>(&a)) return *more == std::get<Frames::NeedMore>(b);
    const auto& x = std::get<typename Codec::Frame>(a);
    const auto& y = std::get<typename Codec::Frame>(b);
    return x.Consumed == y.Consumed && x.Type == y.Type &&
           std::equal(x.Body.begin(), x.Body.end(), y.Body.begin(), y.Body.end());
}

// Every frame of the device bytes, as a session would find them one after another.
template <class Codec>
void DecodeAll(uint8_t header, std::span<const uint8_t> device) {
    while (!device.empty()) {
        const auto start = std::find(device.begin(), device.end(), header);
        if (start == device.end()) return;
        device = device.subspan(static_cast<std::size_t>(start - device.begin()));
        const auto whole = Codec::Decode(header, device);

        std::size_t have = 0;
        for (;;) {
            const auto answer = Codec::Decode(header, device.first(have));
            const auto* more = std::get_if<Frames::NeedMore>(&answer);
            if (!more) {
                if (!SameAnswer<Codec>(answer, whole)) __builtin_trap();
                break;
            }
            if (more->Count == 0) __builtin_trap();
            if (have + more->Count > device.size()) {
                const auto* wholeMore = std::get_if<Frames::NeedMore>(&whole);
                if (!wholeMore || wholeMore->Count != have + more->Count - device.size()) __builtin_trap();
                break;
            }
            have += more->Count;
        }

        const auto* frame = std::get_if<typename Codec::Frame>(&whole);
        if (!frame) return;
        if (frame->Consumed > device.size()) __builtin_trap();
        const auto again = Reencode<Codec>(header, *frame);
        if (!std::equal(again.begin(), again.end(), device.begin(), device.begin() + frame->Consumed)) __builtin_trap();
        device = device.subspan(frame->Consumed);
    }
}

void DrainBody(const Requests::IResponse& response) {
    auto body = response.GetResponseStream();
    while (body->ReadByte() >= 0) {
    }
}

void Scan(std::span<const uint8_t> stream, uint8_t splitSeed) {
    std::size_t frames = 0;
    Scanning::PacketScanner scanner([&frames](const std::shared_ptr<Scanning::FramingPacket>& packet) {
        ++frames;
        if (packet->Payload) packet->Payload->ReadByte();
    });
    scanner.AddFramingStrategy({0x4B}, [](auto h) { return std::make_shared<LengthFrame>(h, false); });
    scanner.AddFramingStrategy({0xEC, 0x62, 0xEC, 0x62}, [](auto h) { return std::make_shared<LengthFrame>(h, true); });
    // Feeds of varying sizes, as a serial port delivers them.
    std::size_t at = 0;
    std::size_t step = splitSeed % 17 + 1;
    while (at < stream.size()) {
        const std::size_t n = std::min(step, stream.size() - at);
        scanner.Process(stream.subspan(at, n));
        at += n;
        step = step * 5 % 23 + 1;
    }
    if (scanner.DataProcessed() != stream.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const uint8_t mode = data[0];
    const uint8_t header = data[1];
    const std::span<const uint8_t> device(data + 2, size - 2);
    FuzzClock clock;

    // The device answers the first request with its bytes; a break resend gets
    // what is left of them.
    CrossOverRawCommunications host;
    bool answered = false;
    host.CrossCommunications().AddDataReceived([&](IRawCommunications& sender, const DataReceivedEventArgs&) {
        if (!answered) sender.Write(device);
        answered = true;
    });
    const int32_t readAttempts = (mode >> 4 & 0x3) + 1;
    try {
        switch (mode & 0x7) {
            case 0: DecodeAll<Frames::ShortIRCodec>(header, device); break;
            case 1: DecodeAll<Frames::ExtendedIRCodec>(header, device); break;
            case 2: {
                Requests::IRRequest request(host, 0xB4, header, 2, readAttempts, clock);
                DrainBody(*request.GetResponse());
                break;
            }
            case 3: {
                Requests::ExtendedIRReqeust request(host, 0xB4, header, 2, readAttempts, clock);
                DrainBody(*request.GetResponse());
                break;
            }
            default: Scan(std::span<const uint8_t>(data + 1, size - 1), mode); break;
        }
    } catch (const Varnok::Exception&) {
        // a clear error is a correct answer to bad input
    }
    return 0;
}
