#pragma once
#include "core/io/ByteOrderStream.hpp"

namespace Varnok::IO {

// Multi-byte fields least significant byte first; StreamIdentifier 0x0F.
using LittleEndianStream = ByteOrderStream<ByteOrderCodec::Order::LittleEndian>;

}  // namespace Varnok::IO
