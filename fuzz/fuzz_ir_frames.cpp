// Device replies and scanned streams are outside input: the readers, the
// exchange and the scanner must end every input with a reply or a clear error.
// Byte 0 picks the path, byte 1 the start byte; the rest is what the device sent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/ExtendedIRReqeust.hpp"
#include "transport/ExtendedIRResponseReader.hpp"
#include "transport/IRRequest.hpp"
#include "transport/IRResponseReader.hpp"
#include "transport/PacketScanner.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication;

// Pauses cost nothing; every reading of the clock moves it on a little.
class FuzzClock final : public Services::IClock {
public:
    Services::Milliseconds Now() const override { return now_ += Services::Milliseconds(7); }
    void Sleep(Services::Milliseconds duration) override { now_ += duration; }
    bool WaitFor(std::unique_lock<std::mutex>&, std::condition_variable&, Services::Milliseconds timeout,
                 const std::function<bool()>& pred) override {
        now_ += timeout;
        return pred();
    }
    std::unique_ptr<Services::ITimer> StartTimer(Services::Milliseconds, Services::Milliseconds,
                                                 std::function<void()>) override {
        return nullptr;
    }

private:
    mutable Services::Milliseconds now_{0};
};

// A length byte (or word) after the start bytes, then that many bytes.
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
    bool LoadFrom(IO::Stream& stream) override {
        std::vector<uint8_t> body(static_cast<std::size_t>(Length));
        IsValid = stream.Read(body) == Length;
        Payload = std::make_shared<IO::MemoryStream>(body, false);
        return IsValid;
    }

private:
    std::vector<uint8_t> raw_;
    bool wide_;
    bool haveLength_ = false;
};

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

    CrossOverRawCommunications host;
    host.CrossCommunications().Write(device);
    const int32_t readAttempts = (mode >> 4 & 0x3) + 1;
    try {
        switch (mode & 0x7) {
            case 0: Requests::IRResponseReader(host, header, readAttempts, clock).ReadResponse(); break;
            case 1: Requests::ExtendedIRResponseReader(host, header, readAttempts, clock).ReadResponse(); break;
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
