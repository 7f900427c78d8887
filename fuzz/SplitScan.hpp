#pragma once
// The frames a scanner cuts from a stream must not depend on where the reads
// split it: every split in two, byte by byte and some blocks picked from the
// input give the frames of the whole stream.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/PacketScanner.hpp"

namespace Varnok::Fuzzing {

struct ScannedFrame {
    std::vector<uint8_t> Raw;
    bool Valid = false;
    bool operator==(const ScannedFrame&) const = default;
};

using ScannerSetup = std::function<void(Communication::Scanning::PacketScanner&)>;

// All blocks come within the gap; a pause and an empty block end the stream.
inline std::vector<ScannedFrame> ScanInBlocks(const ScannerSetup& setup, std::span<const uint8_t> stream,
                                              const std::vector<std::size_t>& cuts, Services::Milliseconds gap) {
    std::vector<ScannedFrame> frames;
    Communication::Scanning::PacketScanner scanner(
        [&frames](const std::shared_ptr<Communication::Scanning::FramingPacket>& packet) {
            auto raw = packet->RawData();
            std::vector<uint8_t> bytes;
            if (raw) {
                raw->SetPosition(0);
                bytes.resize(static_cast<std::size_t>(raw->Length()));
                raw->Read(bytes);
                raw->SetPosition(0);
            }
            frames.push_back({std::move(bytes), packet->IsValid});
        });
    setup(scanner);
    // Still clocks: every block of the stream falls within the gap.
    struct StillClock final : Services::IClock {
        Services::Milliseconds now{0};
        Services::Milliseconds Now() const override { return now; }
        void Sleep(Services::Milliseconds d) override { now += d; }
        bool WaitFor(std::unique_lock<std::mutex>&, std::condition_variable&, Services::Milliseconds,
                     const std::function<bool()>& pred) override {
            return pred();
        }
        std::unique_ptr<Services::ITimer> StartTimer(Services::Milliseconds, Services::Milliseconds,
                                                     std::function<void()>) override {
            return nullptr;
        }
    } clock;
    scanner.GiveUpPendingFrameAfter(clock, gap);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        scanner.Process(stream.subspan(from, cut - from));
        from = cut;
    }
    scanner.Process(stream.subspan(from));
    clock.Sleep(gap + Services::Milliseconds(1));
    scanner.Process(std::span<const uint8_t>{});
    if (scanner.DataProcessed() != stream.size()) __builtin_trap();
    return frames;
}

// Traps unless every split gives the frames of the whole stream; answers them.
inline std::vector<ScannedFrame> ExpectSplitRule(const ScannerSetup& setup, std::span<const uint8_t> stream,
                                                 Services::Milliseconds gap) {
    const auto whole = ScanInBlocks(setup, stream, {}, gap);
    const std::size_t n = stream.size();
    for (std::size_t i = 1; i < n; ++i)
        if (ScanInBlocks(setup, stream, {i}, gap) != whole) __builtin_trap();
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < n; ++i) cuts.push_back(i);
    if (ScanInBlocks(setup, stream, cuts, gap) != whole) __builtin_trap();
    // Blocks whose sizes the input picks, from three starting points.
    for (std::size_t seed = 0; seed < 3; ++seed) {
        cuts.clear();
        std::size_t at = 0;
        for (std::size_t k = seed; n > 0;) {
            at += 1 + stream[k % n] % 29;
            k = k * 7 + 3;
            if (at >= n) break;
            cuts.push_back(at);
        }
        if (ScanInBlocks(setup, stream, cuts, gap) != whole) __builtin_trap();
    }
    return whole;
}

}  // namespace Varnok::Fuzzing
