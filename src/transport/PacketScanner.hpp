#pragma once
// Cuts whole frames out of a byte stream that arrives in arbitrary pieces. Each
// frame kind is registered as a start-byte sequence and a builder; the frame
// object decides how long it is. Takes no lock: one thread feeds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/collections/SlidingBuffer.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "transport/FramingPacket.hpp"

namespace Varnok::Communication::Scanning {

// Gets the strategy's own start sequence and returns the frame being assembled.
using FramingPacketBuilder = std::function<std::shared_ptr<FramingPacket>(std::span<const uint8_t> header)>;

struct ProtocolHeader {
    std::vector<uint8_t> Value;
    FramingPacketBuilder Builder;
};

class PacketScanner {
public:
    // Gets every completed frame, valid or not: judging IsValid is its task.
    using PacketHandler = std::function<void(const std::shared_ptr<FramingPacket>& packet)>;

    // Consumed bytes are dropped once this many lie before the next byte that
    // may still be searched.
    static constexpr int64_t MaxDynamicBufferSpace = 4096;
    // A frame that holds this many bytes without completing is given up and
    // its bytes searched again; no frame kind is longer (4 + 4095 the longest).
    static constexpr int64_t MaxPendingFrameSpace = 8192;

    explicit PacketScanner(PacketHandler packetHandler);

    // Appends a strategy (searched in registration order) and drops any frame
    // being assembled. An empty header is an ArgumentException, a missing
    // builder an ArgumentNullException.
    void AddFramingStrategy(std::vector<uint8_t> header, FramingPacketBuilder builder);

    void Process(std::span<const uint8_t> buffer);
    // A negative offset or count is an ArgumentOutOfRangeException, a count
    // beyond the buffer an ArgumentException ("count"). An error raised by a
    // frame drops that frame and reaches the caller once the block is in. The frames delivered
    // depend on the bytes alone, never on how they were split into blocks:
    // - a frame that completes corrupt, or holds MaxPendingFrameSpace bytes
    //   without completing, has its bytes searched again from the byte after
    //   its first start byte;
    // - a frame that completes whole is cut (delivered as its kind marks it,
    //   FramingPacket::Cut, and searched again so) when a whole valid frame
    //   whose start sequence lies inside it runs to or past its end and has a
    //   check at least as strong. It is held until each such frame inside it
    //   has its bytes, holds MaxPendingFrameSpace bytes, or is given up after
    //   the gap; a start sequence inside a frame is otherwise its content.
    void Process(std::span<const uint8_t> buffer, int32_t offset, int32_t count);

    // For a link whose frames arrive each in one burst: a block that comes
    // more than `gap` after the previous one ends any frame still being
    // assembled (it was cut: the bytes after its start are searched again)
    // and settles a whole frame held for the frames inside it, before the
    // block is added. Without it a frame waits for its bytes however long
    // they take.
    void GiveUpPendingFrameAfter(Services::IClock& clock, Services::Milliseconds gap);

    // Bytes ever handed to Process while a strategy was registered.
    uint64_t DataProcessed() const { return dataProcessed_; }

private:
    enum class Verdict { Stands, Cut, Undecided };

    void Scan();
    bool ProcessFramingPacket();
    // Delivers the whole pending frame unless a frame inside it is still
    // short of its bytes; at the last chance such a frame is none.
    bool Settle(bool lastChance);
    bool Deliver(bool searchInside);
    Verdict InnerFrameVerdict(bool lastChance);
    void StartSearchAt(uint8_t value);
    void GiveUpPendingFrame();
    void SearchAgainInsidePendingFrame();
    void GiveUpCutFrames();
    void DropConsumed();

    PacketHandler packetHandler;
    std::vector<ProtocolHeader> possibleHeaders;
    std::optional<IO::SlidingBuffer> pendingHeader;
    std::shared_ptr<FramingPacket> pendingPacket;
    IO::MemoryStream rawData;
    // Where the search resumes when the pending frame proves to be noise.
    int64_t resumeAt_ = 0;
    // The pending frame is loaded and ends at pendingEnd_.
    bool pendingComplete_ = false;
    int64_t pendingEnd_ = 0;
    uint64_t dataProcessed_ = 0;
    Services::IClock* clock_ = nullptr;
    Services::Milliseconds byteGap_{0};
    Services::Milliseconds lastArrival_{0};
};

}  // namespace Varnok::Communication::Scanning
