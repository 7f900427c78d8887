/*
 * Pairs each write to the inner stream with an update of the running sum.
 */
#include "core/io/RollingChecksumStream.hpp"

namespace Varnok::IO {

void RollingChecksumStream::WriteCheckSum() {
    WriteByte(static_cast<std::uint8_t>(checkSum_ & 0xFF));
    // Has to come last, because WriteByte adds the checksum byte itself to the sum.
    checkSum_ = 0;
}

void RollingChecksumStream::Flush() {
    wrapped_.Flush();
    checkSum_ = 0;
}

void RollingChecksumStream::WriteByte(std::uint8_t value) {
    wrapped_.WriteByte(value);
    Add(value);
}

void RollingChecksumStream::Write(std::span<const std::uint8_t> buffer) {
    wrapped_.Write(buffer);
    for (auto b : buffer) Add(b);
}

}  // namespace Varnok::IO
