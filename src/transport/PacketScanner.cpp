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

    const int64_t readPosition = rawData.Position();
    rawData.Seek(0, IO::SeekOrigin::End);
    rawData.Write(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
    rawData.SetPosition(readPosition);
    dataProcessed_ += static_cast<uint64_t>(count);

    Scan();
    // A start byte in noise whose length never comes true must not hold back
    // the frames behind it for good.
    while (pendingPacket && rawData.Length() - resumeAt_ >= MaxPendingFrameSpace) {
        SearchAgainInsidePendingFrame();
        Scan();
    }
    DropConsumed();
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
        pendingHeader->Flush();
        // Start bytes that came before an emptied buffer are gone; the search
        // can resume no earlier than its start.
        resumeAt_ = std::max<int64_t>(0, rawData.Position() - static_cast<int64_t>(header.Value.size()) + 1);
        return;
    }
}

bool PacketScanner::ProcessFramingPacket() {
    try {
        if (!pendingPacket->ReadLength(rawData)) return false;
        if (!pendingPacket->CheckSize(rawData)) return false;
        pendingPacket->LoadFrom(rawData);
    } catch (...) {
        // A frame that failed once would fail on every later feed.
        pendingPacket.reset();
        throw;
    }
    // Two frames cannot overlap: a whole valid frame that starts inside this
    // one and runs to or past its end means this one's start was noise whose
    // checks held by chance. One that ends inside it is its content.
    const bool cut = !pendingPacket->IsCorrupt() && ValidFrameRunsTo(rawData.Position()) && pendingPacket->Cut();
    if (cut || pendingPacket->IsCorrupt()) {
        rawData.SetPosition(resumeAt_);
        pendingHeader->Flush();
    }
    auto packet = std::move(pendingPacket);
    pendingPacket.reset();
    if (packetHandler) packetHandler(packet);
    return true;
}

bool PacketScanner::ValidFrameRunsTo(int64_t end) const {
    const auto& bytes = rawData.Buffer();
    const auto length = static_cast<std::size_t>(rawData.Length());
    // Trial frames read a copy, from where each starts: the frame found, if
    // any, is read again by the search.
    std::optional<IO::MemoryStream> copy;
    for (auto at = static_cast<std::size_t>(resumeAt_); at < static_cast<std::size_t>(end); ++at) {
        for (const auto& header : possibleHeaders) {
            const std::size_t from = at + header.Value.size();
            if (from > length || !std::equal(header.Value.begin(), header.Value.end(), bytes.begin() + at)) continue;
            if (!copy) copy.emplace(std::span<const uint8_t>(bytes).first(length), false);
            copy->SetPosition(static_cast<int64_t>(from));
            auto frame = header.Builder(header.Value);
            try {
                if (!frame->ReadLength(*copy) || !frame->CheckSize(*copy)) continue;
                frame->LoadFrom(*copy);
            } catch (const std::exception&) {
                continue;  // what raises is no frame
            }
            if (frame->IsValid && !frame->IsCorrupt() && copy->Position() >= end) return true;
        }
    }
    return false;
}

void PacketScanner::SearchAgainInsidePendingFrame() {
    pendingPacket.reset();
    pendingHeader->Flush();
    rawData.SetPosition(resumeAt_);
}

void PacketScanner::GiveUpCutFrames() {
    // Each frame given up resumes after its own start, so this ends.
    while (pendingPacket) {
        SearchAgainInsidePendingFrame();
        Scan();
    }
    // Nor does a start sequence span the pause.
    pendingHeader->Flush();
}

void PacketScanner::DropConsumed() {
    // Bytes of a frame being assembled are kept from its resume point on.
    const int64_t keepFrom = pendingPacket ? resumeAt_ : rawData.Position();
    if (keepFrom <= MaxDynamicBufferSpace) return;
    const auto& bytes = rawData.Buffer();
    const std::vector<uint8_t> rest(bytes.begin() + keepFrom, bytes.end());
    const int64_t position = rawData.Position() - keepFrom;
    rawData.SetLength(0);
    rawData.SetPosition(0);
    rawData.Write(rest);
    rawData.SetPosition(position);
    if (pendingPacket) resumeAt_ -= keepFrom;
}

}  // namespace Varnok::Communication::Scanning
