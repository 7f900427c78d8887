// Decoding one infrared reply frame with the codecs alone, as every reader
// does once per reply: a typical 20-byte body and a 200-byte one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <variant>
#include <vector>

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

}  // namespace
