// Building a Vor request frame with its CRC, as every exchange does once,
// checking and decoding a profile frame, as a download does per frame, and
// reading replies through the session loop from the in-memory pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "core/DateTime.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/IRReplyReading.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar::Vor;

void BM_VorRequestEncode(benchmark::State& state) {
    std::vector<uint8_t> payload(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 37 + 11);
    for (auto _ : state) {
        auto frame = VorRequestCodec::Encode(0x08, payload);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VorRequestEncode)->Arg(5)->Arg(64);

// A full frame of `reads` reads: the first and one delta record per further read.
std::vector<uint8_t> ProfileFrame(int reads) {
    std::vector<uint8_t> body{static_cast<uint8_t>(6 + 3 * (reads - 1)), 0x28, 0x00, 0x40, 0x42, 0x0F, 0x00};
    for (int i = 1; i < reads; ++i) body.insert(body.end(), {static_cast<uint8_t>(i % 7), 0x00, 0x00});
    const uint16_t crc = VorCrc(body);
    std::vector<uint8_t> frame{static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

void BM_VorProfileFrameDecode(benchmark::State& state) {
    const auto frame = ProfileFrame(static_cast<int>(state.range(0)));
    const DateTime base(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    for (auto _ : state) {
        if (!VorProfileFrameCodec::CheckCRC(frame)) state.SkipWithError("bad CRC");
        auto reads = VorProfileFrameCodec::Parse(frame, 15, base, 1'000'000, 0);
        benchmark::DoNotOptimize(reads);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_VorProfileFrameDecode)->Arg(1)->Arg(40)->Arg(83);

// The identity reply: the start byte and 12 bytes.
void BM_VorFixedReplyRead(benchmark::State& state) {
    Communication::CrossOverRawCommunications host;
    std::vector<uint8_t> reply(13, 0x5A);
    reply[0] = 0x78;
    TeskarVorIRResponseReader reader(host, 0x78, 12);
    for (auto _ : state) {
        host.CrossCommunications().Write(reply);
        auto payload = reader.ReadResponse();
        benchmark::DoNotOptimize(payload);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VorFixedReplyRead);

// One profile frame of a download, its start byte first, read and checked
// as the download reads it.
void BM_VorProfileFrameRead(benchmark::State& state) {
    Communication::CrossOverRawCommunications host;
    std::vector<uint8_t> reply{0x78};
    const auto frame = ProfileFrame(static_cast<int>(state.range(0)));
    reply.insert(reply.end(), frame.begin(), frame.end());
    auto& clock = Services::SystemClock::Instance();
    for (auto _ : state) {
        host.CrossCommunications().Write(reply);
        auto received =
            Communication::Requests::detail::ReadReceived<VorProfileFrameCodec>(host, 0x78, clock, StartByteSearch);
        if (!std::holds_alternative<VorReplyReader::Frame>(received)) state.SkipWithError("bad CRC");
        benchmark::DoNotOptimize(received);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VorProfileFrameRead)->Arg(40);

}  // namespace
