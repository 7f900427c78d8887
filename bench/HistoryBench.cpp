// Decoding a history block as an interval-history read does for each of its
// up to 851 blocks: parse the 77 bytes, then complete the reads against the
// endpoint status and the block before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;

// 15-minute reads across a 20-bit boundary with one empty slot.
std::vector<std::uint8_t> IntervalBlock() {
    std::vector<std::uint8_t> bytes = {0x80, 0xB4, 0x7F, 0x2D, 0xF0, 0xFF, 0x1F, 0x10, 0xF8, 0xFF, 0x0F, 0x04,
                                       0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x20, 0x20, 0x00, 0x40};
    for (std::uint8_t part = 0x25; bytes.size() < 77; part += 5) {
        bytes.insert(bytes.end(), {part, 0x00, 0x00});
    }
    return bytes;
}

void BM_DecodeIntervalBlock(benchmark::State& state) {
    const auto bytes = IntervalBlock();
    const auto status = Status::Parse(std::vector<std::uint8_t>(10, 0));
    auto previousStream = std::make_shared<IO::MemoryStream>(bytes, false);
    HistoryBlock previous(IntervalHistoryBlockParser(previousStream), 0);
    previous.FormatReadings(status, 15, nullptr);
    for (auto _ : state) {
        auto stream = std::make_shared<IO::MemoryStream>(bytes, false);
        HistoryBlock block(IntervalHistoryBlockParser(stream), 1);
        block.FormatReadings(status, 15, &previous);
        benchmark::DoNotOptimize(block.Reads().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeIntervalBlock);

void BM_WriteIntervalBlock(benchmark::State& state) {
    auto stream = std::make_shared<IO::MemoryStream>(IntervalBlock(), false);
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);
    for (auto _ : state) {
        auto written = block.ToArray();
        benchmark::DoNotOptimize(written.data());
    }
}
BENCHMARK(BM_WriteIntervalBlock);

}  // namespace
