/*
 * Both overrides compare the bytes left with the bytes wanted before delegating, so a failing read
 * throws without moving the position; a zero-length Read at the end still passes.
 */
#include "endpoint/cellular/CellularReplyStream.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Cellular {

std::int32_t CellularReplyStream::ReadByte() {
    if (Position() >= Length()) throw EndOfStreamException();
    return IO::MemoryStream::ReadByte();
}

std::int32_t CellularReplyStream::Read(std::span<std::uint8_t> buffer) {
    if (Length() - Position() < static_cast<std::int64_t>(buffer.size())) throw EndOfStreamException();
    return IO::MemoryStream::Read(buffer);
}

}  // namespace Varnok::Communication::Teskar::Cellular
