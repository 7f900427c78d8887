// The receive thread's work per broadcast heard: a frame cut from the byte
// stream, decoded and turned into received packets, and the 3-out-of-6 line
// decoder that every Vor broadcast goes through.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/services/Clock.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok::Communication;
using namespace Varnok::Communication::Teskar;

// Built once per run, before the timed loop, so the encoding is not measured.
std::vector<uint8_t> VorBroadcast(bool withRssi) {
    const std::array<uint8_t, 8> telegram{0x4E, 0x61, 0xBC, 0x10, 0x34, 0x12, 0x00, 0x00};
    std::vector<uint8_t> frame;
    // The flag adds bytes at both ends, 0x80 in front and 0x50 0x00 behind, so a frame with it is
    // three bytes longer. The two conditions must change together.
    if (withRssi) frame.push_back(0x80);
    frame.insert(frame.end(), {0x54, 0x3D});
    const auto coded = Vor::RF::VorFramingPacket::EncodeTelegram(telegram);
    frame.insert(frame.end(), coded.begin(), coded.end());
    if (withRssi) frame.insert(frame.end(), {0x50, 0x00});
    return frame;
}

std::vector<uint8_t> ZelDualBroadcast() {
    // The vector starts as 20 zeros. Positions 2 and 12 are the same place in the first and second
    // ten bytes, and their different values keep the two halves distinct.
    std::vector<uint8_t> payload(20);
    payload[2] = 7;
    payload[12] = 9;
    return Zel::RF::ZelFramingPacket::Encode(0, 2001, 0x1B, payload);
}

// Frame bytes in, packets out at the callbacks, as the channel's data event runs it.
void Decode(benchmark::State& state, const std::vector<uint8_t>& frame) {
    // The protocol owns this pair, but the loop sends nothing through it: frames go straight to
    // OnDataReceived, which leaves the transport out of the figure.
    TransceiverProtocol protocol(std::make_unique<CrossOverRawCommunications>(),
                                 Varnok::Services::SystemClock::Instance());
    int64_t packets = 0;
    // Registered ahead of the loop so that packets from the first frame count too.
    protocol.RegisterCallback([&](const PacketPtr&) { ++packets; });
    // One protocol object takes the whole frame on each pass, so whatever it keeps between frames
    // carries over.
    for (auto _ : state) protocol.OnDataReceived(frame);
    // Without this check, a frame the decoder rejects would show up as a very fast result.
    if (packets == 0) state.SkipWithError("no packet decoded");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // An average over the run: 2000 packets from 1000 iterations would show as 2.
    state.counters["packets/frame"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
}

// Argument 0 gives the bare frame and 1 the frame with the extra bytes at both ends.
void BM_RadioVorBroadcastToPacket(benchmark::State& state) { Decode(state, VorBroadcast(state.range(0) != 0)); }
BENCHMARK(BM_RadioVorBroadcastToPacket)->Arg(0)->Arg(1);

void BM_RadioZelDualBroadcastToPackets(benchmark::State& state) { Decode(state, ZelDualBroadcast()); }
BENCHMARK(BM_RadioZelDualBroadcastToPackets);

void BM_RadioThreeOutOfSixDecode(benchmark::State& state) {
    std::array<uint8_t, 10> data{0x4E, 0x61, 0xBC, 0x10, 0x34, 0x12, 0x00, 0x00, 0xA5, 0x5A};
    const auto coded = Vor::RF::VorFramingPacket::EncodeTeskarPacket(data);
    for (auto _ : state) {
        auto decoded = Vor::RF::VorFramingPacket::DecodeTeskarPacket(coded);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // The byte rate counts coded input, not decoded output. Three-out-of-six coding turns four
    // bits into six, so ten data bytes alone take 15 coded bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(coded.size()));
}
BENCHMARK(BM_RadioThreeOutOfSixDecode);

}  // namespace
