// Decoding one infrared reply frame with the codecs alone, as every reader
// does once per reply, and reading one through the session loop: a typical
// 20-byte body and a 200-byte one.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/IRRequest.hpp"
#include "transport/IRResponseReader.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using namespace Varnok::Communication::Frames;

std::vector<uint8_t> Body(benchmark::State& state) {
    std::vector<uint8_t> body(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 37 + 11);
    return body;
}

template <class Codec>
void Decode(benchmark::State& state, const std::vector<uint8_t>& frame) {
    for (auto _ : state) {
        auto decoded = Codec::Decode(0x4B, frame);
        benchmark::DoNotOptimize(decoded);
        if (!std::holds_alternative<typename Codec::Frame>(decoded)) state.SkipWithError("not a frame");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ShortIRFrameDecode(benchmark::State& state) {
    Decode<ShortIRCodec>(state, ShortIRCodec::Encode(0x4B, 0x13, Body(state)));
}
BENCHMARK(BM_ShortIRFrameDecode)->Arg(20)->Arg(200);

void BM_ExtendedIRFrameDecode(benchmark::State& state) {
    Decode<ExtendedIRCodec>(state, ExtendedIRCodec::Encode(0x4B, 0x00, 0x13, Body(state)));
}
BENCHMARK(BM_ExtendedIRFrameDecode)->Arg(20)->Arg(200);

// ---- one reply through the session loop, from the in-memory pair ----

// Pauses pass at once: what is measured is the loop, not the protocol's waits.
class NoPauseClock final : public Varnok::Services::IClock {
public:
    Varnok::Services::Milliseconds Now() const override { return Varnok::Services::Milliseconds{0}; }
    void Sleep(Varnok::Services::Milliseconds) override {}
    bool WaitFor(std::unique_lock<std::mutex>&, std::condition_variable&, Varnok::Services::Milliseconds,
                 const std::function<bool()>& pred) override {
        return pred();
    }
    std::unique_ptr<Varnok::Services::ITimer> StartTimer(Varnok::Services::Milliseconds, Varnok::Services::Milliseconds,
                                                         std::function<void()>) override {
        return nullptr;
    }
};

// The reply arrives whole before the read, as a serial port's buffer holds it.
void BM_ShortIRReplyRead(benchmark::State& state) {
    NoPauseClock clock;
    Varnok::Communication::CrossOverRawCommunications host;
    const auto frame = ShortIRCodec::Encode(0x4B, 0x13, Body(state));
    Varnok::Communication::Requests::IRResponseReader reader(host, 0x4B, 1, clock);
    for (auto _ : state) {
        host.CrossCommunications().Write(frame);
        auto payload = reader.ReadResponse();
        benchmark::DoNotOptimize(payload);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ShortIRReplyRead)->Arg(20)->Arg(200);

// A whole exchange as a command makes it: request written, reply read, body
// taken from the response stream.
void BM_ShortIRExchange(benchmark::State& state) {
    NoPauseClock clock;
    Varnok::Communication::CrossOverRawCommunications host;
    const auto reply = ShortIRCodec::Encode(0x4B, 0x13, Body(state));
    host.CrossCommunications().AddDataReceived(
        [&reply](Varnok::Communication::IRawCommunications& device, const auto&) { device.Write(reply); });
    Varnok::Communication::Requests::IRRequest request(host, 0xB4, 0x4B, 1, 1, clock);
    request.SetMessageType(0x13);
    std::vector<uint8_t> body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto stream = request.GetResponse()->GetResponseStream();
        stream->Read(body);
        benchmark::DoNotOptimize(body);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ShortIRExchange)->Arg(20)->Arg(200);

}  // namespace
