#pragma once
// One frame kind cut from a continuous byte stream by the PacketScanner. The
// scanner knows nothing of the format: the frame reads its own length, says
// when it is complete and loads itself.
#include <cstdint>
#include <memory>

#include "core/DateTime.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Scanning {

// How far a frame's own check tells it from noise, weakest first. A frame
// never cuts one whose check is stronger than its own; one without a check
// neither cuts nor is cut.
enum class FrameCheck : uint8_t { None = 0, Sum8 = 1, Crc16 = 2, Crc32 = 3 };

class FramingPacket {
public:
    virtual ~FramingPacket() = default;

    // Set while loading: whether the frame passed its own checks.
    bool IsValid = false;
    // The frame's length as the frame reads it.
    int32_t Length = 0;
    // When the frame was received (UTC); set by the frame.
    DateTime PacketReceived;
    // The frame's content for the consumer.
    std::shared_ptr<IO::Stream> Payload;

    // Not consulted by the scanner.
    virtual bool IsExpired() const { return false; }
    // Whether the loaded frame failed its own length or checksum test, so that
    // its start bytes were likely noise: the scanner then searches again from
    // the byte after its first start byte, and frames inside it are found.
    // It is not the same as !IsValid: a keep-alive is never valid yet only
    // corrupt when its length cannot be one (the radio keep-alive beyond its
    // one status byte).
    virtual bool IsCorrupt() const { return false; }
    // The frame's check; a kind that learns it from its length field answers
    // the strongest it may be until the length is read.
    virtual FrameCheck Check() const { return FrameCheck::None; }
    // The scanner found a whole valid frame, with a check at least as strong,
    // whose start sequence lies inside this loaded one and which runs to or
    // past its end. Two frames cannot overlap, so a kind whose start may be
    // noise marks itself invalid and answers true: it is then delivered so
    // and its bytes searched again. By default a frame stands.
    virtual bool Cut() { return false; }
    // The frame's bytes as received.
    virtual std::shared_ptr<IO::Stream> RawData() const = 0;

    // Each gets the scanner's buffer positioned at the first byte the frame has
    // not yet consumed.
    // Whether the rest of the frame has arrived; false: wait for more data.
    virtual bool CheckSize(IO::Stream& stream) = 0;
    // Consumes the rest of the frame and fills the fields, IsValid included.
    virtual bool LoadFrom(IO::Stream& stream) = 0;
    // Reads the length field when enough bytes are there; false: wait for more data.
    virtual bool ReadLength(IO::Stream& stream) = 0;
};

}  // namespace Varnok::Communication::Scanning
