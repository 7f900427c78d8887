#include "transport/PacketScanner.hpp"

#include <utility>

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

void PacketScanner::Process(std::span<const uint8_t> buffer) {
    Process(buffer, 0, static_cast<int32_t>(buffer.size()));
}

void PacketScanner::Process(std::span<const uint8_t> buffer, int32_t offset, int32_t count) {
    if (offset < 0) throw ArgumentOutOfRangeException("offset", "Non-negative number required.");
    if (count < 0) throw ArgumentOutOfRangeException("count", "Non-negative number required.");
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) > buffer.size())
        throw ArgumentException("Offset and count exceed the buffer.", "count");
    if (possibleHeaders.empty()) return;

    const int64_t readPosition = rawData.Position();
    rawData.Seek(0, IO::SeekOrigin::End);
    rawData.Write(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
    rawData.SetPosition(readPosition);
    dataProcessed_ += static_cast<uint64_t>(count);

    while (rawData.Position() < rawData.Length()) {
        if (!pendingPacket) {
            StartSearchAt(static_cast<uint8_t>(rawData.ReadByte()));
            if (pendingPacket) ProcessFramingPacket();
        } else if (!ProcessFramingPacket()) {
            break;
        }
    }

    if (rawData.Position() > MaxDynamicBufferSpace && !pendingPacket) {
        rawData.SetLength(0);
        rawData.SetPosition(0);
    }
}

void PacketScanner::StartSearchAt(uint8_t value) {
    pendingHeader->Push(value);
    for (const auto& header : possibleHeaders) {
        if (!SequenceEndsWith(*pendingHeader, header.Value)) continue;
        pendingPacket = header.Builder(header.Value);
        pendingHeader->Flush();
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
    auto packet = std::move(pendingPacket);
    pendingPacket.reset();
    if (packetHandler) packetHandler(packet);
    return true;
}

}  // namespace Varnok::Communication::Scanning
