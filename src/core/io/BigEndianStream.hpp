#pragma once
#include "core/io/ByteOrderStream.hpp"

namespace Varnok::IO {

// Multi-byte fields most significant byte first; StreamIdentifier 0xF0.
using BigEndianStream = ByteOrderStream<ByteOrderCodec::Order::BigEndian>;

}  // namespace Varnok::IO
