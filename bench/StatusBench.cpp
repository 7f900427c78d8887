// Decoding a 10-byte extended status, as every extended-status reply and
// radio extended-status packet does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "endpoint/common/Status.hpp"

namespace {

using Varnok::Communication::Teskar::Status;

const std::vector<std::uint8_t>& Capture(int which) {
    static const std::vector<std::vector<std::uint8_t>> captures = {
        {0x21, 0x01, 0x1A, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // encoder
        {0x3C, 0x83, 0x1C, 0x84, 0x1D, 0x01, 0x02, 0x03, 0xFE, 0x46},  // display register
        {0x00, 0x06, 0x07, 0x34, 0x2A, 0x10, 0x27, 0x00, 0x00, 0x55},  // magnetic meter
    };
    return captures[static_cast<std::size_t>(which)];
}

void BM_StatusParseExtended(benchmark::State& state) {
    const auto& bytes = Capture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto status = Status::Parse(bytes);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_StatusParseExtended)->Arg(0)->Arg(1)->Arg(2);

// Decode, collect the indicators and encode again: a status shown and written back.
void BM_StatusParseIndicatorsFormat(benchmark::State& state) {
    const auto& bytes = Capture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto status = Status::Parse(bytes);
        auto indicators = status->GetIndicators();
        auto encoded = status->ToArray();
        benchmark::DoNotOptimize(indicators);
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(BM_StatusParseIndicatorsFormat)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
