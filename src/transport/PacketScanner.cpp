#include "transport/PacketScanner.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Scanning {

PacketScanner::PacketScanner(PacketHandler packetHandler) : packetHandler(std::move(packetHandler)) {}

void PacketScanner::AddFramingStrategy(std::vector<uint8_t> header, FramingPacketBuilder builder) {
    // An empty start sequence would match before every byte.
    if (header.empty()) throw ArgumentException("A framing strategy needs at least one start byte.", "header");
    if (!builder) throw ArgumentNullException("builder");
    const auto length = static_cast<int32_t>(header.size());
    possibleHeaders.push_back(ProtocolHeader{std::move(header), std::move(builder)});
    pendingPacket.reset();
    if (!pendingHeader || pendingHeader->BufferLength() < length) pendingHeader.emplace(length);
}

void PacketScanner::GiveUpPendingFrameAfter(Services::IClock& clock, Services::Milliseconds gap) {
    clock_ = &clock;
    byteGap_ = gap;
    lastArrival_ = clock.Now();
}

void PacketScanner::Process(std::span<const uint8_t> buffer) {
    Process(buffer, 0, static_cast<int32_t>(buffer.size()));
}

void PacketScanner::Process(std::span<const uint8_t> buffer, int32_t offset, int32_t count) {
    if (offset < 0) throw ArgumentOutOfRangeException("offset", "Non-negative number required.");
    if (count < 0) throw ArgumentOutOfRangeException("count", "Non-negative number required.");
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) > buffer.size())
        throw ArgumentException("Offset and count exceed the buffer.", "count");
    if (possibleHeaders.empty()) return;

    // Bytes before a pause cannot belong to a frame with bytes after it; an
    // error of a frame given up so still lets the new block in.
    std::exception_ptr cutError;
    if (clock_ != nullptr) {
        const auto now = clock_->Now();
        if (now - lastArrival_ > byteGap_) {
            try {
                GiveUpCutFrames();
            } catch (...) {
                cutError = std::current_exception();
            }
        }
        lastArrival_ = now;
    }

    dataProcessed_ += static_cast<uint64_t>(count);
    auto rest = buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    for (;;) {
        // A frame is given up when it holds MaxPendingFrameSpace bytes, not
        // when a block happens to end after that: the bytes go in no further
        // than that mark of any frame they may start.
        const int64_t base =
            pendingPacket ? resumeAt_ : std::max<int64_t>(0, rawData.Position() - (pendingHeader->BufferLength() - 1));
        const int64_t room = std::max<int64_t>(1, base + MaxPendingFrameSpace - rawData.Length());
        const auto take = std::min<std::size_t>(rest.size(), static_cast<std::size_t>(room));
        const int64_t readPosition = rawData.Position();
        rawData.Seek(0, IO::SeekOrigin::End);
        rawData.Write(rest.first(take));
        rawData.SetPosition(readPosition);
        rest = rest.subspan(take);

        try {
            Scan();
            // A start byte in noise whose length never comes true must not
            // hold back the frames behind it for good.
            while (pendingPacket && rawData.Length() - resumeAt_ >= MaxPendingFrameSpace) {
                GiveUpPendingFrame();
                Scan();
            }
        } catch (...) {
            // The frame that failed is dropped and the search goes on where
            // it stopped: the first error reaches the caller once the whole
            // block is in, so no byte of it waits for another block.
            if (!cutError) cutError = std::current_exception();
            continue;
        }
        DropConsumed();
        if (rest.empty()) break;
    }
    if (cutError) std::rethrow_exception(cutError);
}

void PacketScanner::Scan() {
    while (rawData.Position() < rawData.Length()) {
        if (!pendingPacket) {
            StartSearchAt(static_cast<uint8_t>(rawData.ReadByte()));
            if (pendingPacket) ProcessFramingPacket();
        } else if (!ProcessFramingPacket()) {
            break;
        }
    }
}

void PacketScanner::StartSearchAt(uint8_t value) {
    pendingHeader->Push(value);
    for (const auto& header : possibleHeaders) {
        if (!SequenceEndsWith(*pendingHeader, header.Value)) continue;
        pendingPacket = header.Builder(header.Value);
        pendingComplete_ = false;
        pendingHeader->Flush();
        // Start bytes that came before an emptied buffer are gone; the search
        // can resume no earlier than its start.
        resumeAt_ = std::max<int64_t>(0, rawData.Position() - static_cast<int64_t>(header.Value.size()) + 1);
        return;
    }
}

bool PacketScanner::ProcessFramingPacket() {
    if (!pendingComplete_) {
        try {
            if (!pendingPacket->ReadLength(rawData)) return false;
            if (!pendingPacket->CheckSize(rawData)) return false;
            pendingPacket->LoadFrom(rawData);
        } catch (...) {
            // A frame that failed once would fail on every later feed.
            pendingPacket.reset();
            throw;
        }
        pendingComplete_ = true;
        pendingEnd_ = rawData.Position();
        if (pendingPacket->IsCorrupt()) return Deliver(true);
    }
    return Settle(false);
}

bool PacketScanner::Settle(bool lastChance) {
    switch (InnerFrameVerdict(lastChance)) {
        case Verdict::Undecided: return false;
        case Verdict::Cut: return Deliver(pendingPacket->Cut());
        case Verdict::Stands: break;
    }
    return Deliver(false);
}

bool PacketScanner::Deliver(bool searchInside) {
    rawData.SetPosition(searchInside ? resumeAt_ : pendingEnd_);
    if (searchInside) pendingHeader->Flush();
    auto packet = std::move(pendingPacket);
    pendingPacket.reset();
    pendingComplete_ = false;
    if (packetHandler) packetHandler(packet);
    return true;
}

PacketScanner::Verdict PacketScanner::InnerFrameVerdict(bool lastChance) {
    // Two frames cannot overlap: a whole valid frame whose start sequence lies
    // inside this one and which runs to or past its end means this one's start
    // was noise whose check held by chance, unless that frame's check is the
    // weaker. One that ends inside it is its content. One still short of its
    // bytes is waited for, so that how the bytes were split decides nothing.
    const FrameCheck outer = pendingPacket->Check();
    if (outer == FrameCheck::None) return Verdict::Stands;
    const int64_t end = pendingEnd_;
    const auto& bytes = rawData.Buffer();
    bool waiting = false;
    auto weaker = [outer](const FramingPacket& frame) {
        return frame.Check() == FrameCheck::None || frame.Check() < outer;
    };
    for (int64_t at = resumeAt_; at < end; ++at) {
        for (const auto& header : possibleHeaders) {
            const auto from = at + static_cast<int64_t>(header.Value.size());
            if (from > end || !std::equal(header.Value.begin(), header.Value.end(), bytes.begin() + at)) continue;
            auto frame = header.Builder(header.Value);
            if (weaker(*frame)) continue;
            rawData.SetPosition(from);
            bool cuts = false;
            try {
                if (!frame->ReadLength(rawData)) {
                    waiting = true;
                    continue;
                }
                if (weaker(*frame)) continue;
                if (!frame->CheckSize(rawData)) {
                    waiting = true;
                    continue;
                }
                frame->LoadFrom(rawData);
                cuts = frame->IsValid && !frame->IsCorrupt() && rawData.Position() >= end;
            } catch (const std::exception&) {
                continue;  // what raises is no frame
            }
            if (cuts) {
                rawData.SetPosition(end);
                return Verdict::Cut;
            }
        }
    }
    rawData.SetPosition(end);
    return waiting && !lastChance ? Verdict::Undecided : Verdict::Stands;
}

void PacketScanner::GiveUpPendingFrame() {
    // A whole frame waiting on the frames inside it has what it will get; one
    // still short of its bytes was noise, and its bytes are searched again.
    if (pendingComplete_) {
        Settle(true);
        return;
    }
    SearchAgainInsidePendingFrame();
}

void PacketScanner::SearchAgainInsidePendingFrame() {
    pendingPacket.reset();
    pendingComplete_ = false;
    pendingHeader->Flush();
    rawData.SetPosition(resumeAt_);
}

void PacketScanner::GiveUpCutFrames() {
    // Each frame given up delivers or resumes after its own start, so this ends.
    while (pendingPacket) {
        GiveUpPendingFrame();
        Scan();
    }
    // Nor does a start sequence span the pause.
    pendingHeader->Flush();
}

void PacketScanner::DropConsumed() {
    // Bytes of a frame being assembled or settled are kept from its resume point on.
    const int64_t keepFrom = pendingPacket ? resumeAt_ : rawData.Position();
    if (keepFrom <= MaxDynamicBufferSpace) return;
    const auto& bytes = rawData.Buffer();
    const std::vector<uint8_t> rest(bytes.begin() + keepFrom, bytes.end());
    const int64_t position = rawData.Position() - keepFrom;
    rawData.SetLength(0);
    rawData.SetPosition(0);
    rawData.Write(rest);
    rawData.SetPosition(position);
    if (pendingPacket) {
        resumeAt_ -= keepFrom;
        pendingEnd_ -= keepFrom;
    }
}

}  // namespace Varnok::Communication::Scanning
