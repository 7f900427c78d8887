#pragma once
// The typed Add family every entry list shares (the request builder's list,
// the sub-key builder, the local parameter list and its sub-key builder): each
// form turns a value into a writer and its length, and hands both to the
// list's own AddEntry(key, writer, length).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/protocol/PelagonKey.hpp"

namespace Varnok::Pelagon {

// Writes one value onto the frame's stream. Runs once to measure and once to
// build, so it must do nothing but write.
using ValueWriter = std::function<void(IO::StreamBase&)>;

// The bytes writer writes on a stream of the given byte order, as u16; a
// value past 65535 bytes is an ArgumentException naming "value".
uint16_t MeasureLength(const IO::StreamFactory& streamCreator, const ValueWriter& writer);
std::vector<uint8_t> WriteToArray(const IO::StreamFactory& streamCreator, const ValueWriter& writer);

template <class Self>
class ValueAdds {
public:
    // A key without value: a read request for it.
    Self& Add(const PelagonKey& key) { return self().AddEntry(key.Value(), ValueWriter{}, 0); }
    Self& Add(const PelagonKey& key, uint8_t value) {
        return self().AddEntry(
            key.Value(), [value](IO::StreamBase& s) { s.WriteByte(value); }, 1);
    }
    Self& Add(const PelagonKey& key, std::span<const uint8_t> value) {
        if (value.size() > 0xFFFF)
            throw ArgumentException("Passed in byte array is to large to fit into single parameter", "value");
        return self().AddEntry(
            key.Value(),
            [bytes = std::vector<uint8_t>(value.begin(), value.end())](IO::StreamBase& s) { s.Write(bytes); },
            static_cast<uint16_t>(value.size()));
    }
    Self& Add(const PelagonKey& key, const std::vector<uint8_t>& value) {
        return Add(key, std::span<const uint8_t>(value));
    }
    Self& Add(const PelagonKey& key, int16_t value) {
        return self().AddEntry(
            key.Value(), [value](IO::StreamBase& s) { s.WriteInt16(value); }, 2);
    }
    Self& Add(const PelagonKey& key, uint16_t value) {
        return self().AddEntry(
            key.Value(), [value](IO::StreamBase& s) { s.WriteUInt16(value); }, 2);
    }
    Self& Add(const PelagonKey& key, int32_t value) {
        return self().AddEntry(
            key.Value(), [value](IO::StreamBase& s) { s.WriteInt32(value); }, 4);
    }
    Self& Add(const PelagonKey& key, uint32_t value) {
        return self().AddEntry(
            key.Value(), [value](IO::StreamBase& s) { s.WriteUInt32(value); }, 4);
    }
    // The text in the stream's encoding and one 0x00; the length is what that writes.
    Self& Add(const PelagonKey& key, std::string_view value) { return Add(key, std::string(value)); }
    Self& Add(const PelagonKey& key, const char* value) { return Add(key, std::string(value)); }
    Self& Add(const PelagonKey& key, std::string value) {
        return Add(key.Value(), ValueWriter([text = std::move(value)](IO::StreamBase& s) { s.WriteString(text); }));
    }
    // The length is measured by running the writer once.
    Self& Add(uint16_t key, ValueWriter writer) {
        const uint16_t length = MeasureLength(self().StreamCreator(), writer);
        return self().AddEntry(key, std::move(writer), length);
    }
    // The writer must write exactly `length` bytes.
    Self& Add(uint16_t key, ValueWriter writer, uint16_t length) {
        return self().AddEntry(key, std::move(writer), length);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace Varnok::Pelagon

namespace Varnok::Pelagon {

// A key or length field: width 1 one byte, width 2 a u16 in the stream's byte
// order; another width is an ArgumentOutOfRangeException "size has to be a
// value of 1 or 2 bytes". A number that does not fit one byte is refused
// rather than written cut.
void WriteKeyField(IO::StreamBase& stream, uint16_t value, int32_t width);

}  // namespace Varnok::Pelagon
