/*
 * Runs value writers against a scratch memory stream, made through the caller's stream factory, to
 * get their bytes or length, and writes key and length fields one or two bytes wide.
 */
#include "platform/protocol/ValueAdds.hpp"

#include <memory>

namespace Varnok::Pelagon {

std::vector<uint8_t> WriteToArray(const IO::StreamFactory& streamCreator, const ValueWriter& writer) {
    auto memory = std::make_shared<IO::MemoryStream>();
    // An empty writer, as a key without value has, is not called and gives an empty array, so its
    // measured length is 0.
    if (writer) writer(*streamCreator(memory));
    return memory->ToArray();
}

uint16_t MeasureLength(const IO::StreamFactory& streamCreator, const ValueWriter& writer) {
    const auto size = WriteToArray(streamCreator, writer).size();
    // 65535 bytes still pass; 65536 would become 0 in the cast below.
    if (size > 0xFFFF)
        throw ArgumentException("Passed in byte array is to large to fit into single parameter", "value");
    return static_cast<uint16_t>(size);
}

}  // namespace Varnok::Pelagon

namespace Varnok::Pelagon {

void WriteKeyField(IO::StreamBase& stream, uint16_t value, int32_t width) {
    if (width == 2) {
        stream.WriteUInt16(value);
    } else if (width == 1) {
        if (value > 0xFF)
            throw ArgumentOutOfRangeException("value", "A key or length above 255 does not fit a one-byte field.");
        stream.WriteByte(static_cast<uint8_t>(value));
    } else {
        throw ArgumentOutOfRangeException("size", "size has to be a value of 1 or 2 bytes");
    }
}

}  // namespace Varnok::Pelagon
