#pragma once
// What an incremental frame decoder answers for the bytes it has so far: how
// many more it needs before it can say more, a frame together with the bytes
// it used, or why the bytes are no frame (its kind, and the text the system
// reports). Every frame family answers in this shape, so a session loop, a
// fuzz target and a byte table can drive any of them the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Frames {

struct NeedMore {
    std::size_t Count;
    bool operator==(const NeedMore&) const = default;
};

// Why bytes are no frame; callers tell faults apart by this, never by the text.
VARNOK_ENUM(FrameFault, std::int32_t,
    WrongStartByte = 0,
    // A length that cannot hold the frame's fixed fields.
    ImpossibleLength = 1,
    // The additive sum of the infrared frames.
    ChecksumMismatch = 2,
    CrcMismatch = 3,
    // A field naming a byte order or an integrity check the family does not know.
    UnknownFormat = 4);

struct Bad {
    FrameFault Kind;
    std::string Reason;
    bool operator==(const Bad&) const = default;
};

template <class Frame>
using Decoded = std::variant<NeedMore, Frame, Bad>;

// What a family's session reports when a reply does not come as its codec
// asks. The texts are the system's own.
struct SessionTexts {
    // Nothing at all within the start-byte search; nullptr: a TimeoutException,
    // which earns another read.
    const char* Silence;
    // Bytes came, none of them the start byte.
    const char* OtherBytes;
    // The bytes from the start byte up to this count (the length field) are
    // read one by one, an end of stream among them reported as EndInLength;
    // 0: every byte is read as the rest.
    std::size_t ByteByByteUpTo;
    const char* EndInLength;
    // The rest of the frame did not come in time.
    const char* EndInPayload;
};

}  // namespace Varnok::Communication::Frames
