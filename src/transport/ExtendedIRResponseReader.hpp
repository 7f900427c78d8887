#pragma once
// Reads the extended infrared reply: start byte, 16-bit little-endian length,
// payload (flags, type, body) whose last byte is the 8-bit sum of everything
// before it; the start byte is searched for up to 2000 ms.
#include "transport/IRResponseReader.hpp"

namespace Varnok::Communication::Requests {

using ExtendedIRResponseReader = IRReplyReader<Frames::ExtendedIRCodec, 2000>;

}  // namespace Varnok::Communication::Requests
