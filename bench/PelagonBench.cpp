// Building a ten-key request and taking in a 200-byte reply, as every
// newer-platform read does once per mapper set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace {

using namespace Varnok::Pelagon;

// Measures the two directions of the protocol apart from each other. The request benchmark fills
// and builds a new packet in each pass, with keys that carry no value. The reply benchmark builds
// its bytes once, then unframes and parses them in each pass.
void BM_PelagonBuildTenKeyRequest(benchmark::State& state) {
    for (auto _ : state) {
        PelagonPacketBuilder builder;
        // Runs from 0x30 to 0x39, ten keys. The result of From is dereferenced, so each number in
        // the range must be a known key.
        for (uint16_t key = 0x30; key < 0x3A; ++key) builder.Parameters.Add(*PelagonCoreKey::From(key));
        auto bytes = builder.Build();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PelagonBuildTenKeyRequest);

void BM_PelagonTakeIn200ByteReply(benchmark::State& state) {
    PelagonPacketBuilder builder;
    builder.ResponseCode = PelagonResponseCode::OK;
    builder.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{0x700});
    // Ten values of 14 bytes, 140 in all, each filled with its own key number; the product code,
    // entry headers and framing come on top.
    for (uint16_t key = 0x30; key < 0x3A; ++key)
        builder.Parameters.Add(*PelagonCoreKey::From(key), std::vector<uint8_t>(14, static_cast<uint8_t>(key)));
    const auto reply = builder.Build();
    for (auto _ : state) {
        PelagonPacket packet(PelagonFramingPacket::Create(reply));
        benchmark::DoNotOptimize(packet.ProductCode());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_PelagonTakeIn200ByteReply);

}  // namespace
