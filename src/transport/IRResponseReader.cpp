#include "transport/IRResponseReader.hpp"

#include <string>
#include <utility>

#include "core/Exceptions.hpp"
#include "transport/IRReplyReading.hpp"

namespace Varnok::Communication::Requests {

IRResponseReader::IRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader, int32_t readAttempts,
                                   Services::IClock& clock)
    : comLayer(comLayer), responseHeader(responseHeader), readAttempts(readAttempts), clock_(&clock) {}

std::vector<uint8_t> IRResponseReader::ReadResponse() {
    return detail::RetryOnTimeout(readAttempts, [this] { return ReadResponseCore(); });
}

std::vector<uint8_t> IRResponseReader::ReadResponseCore() {
    detail::FindStartByte(comLayer, responseHeader, *clock_, StartByteSearch);
    const uint8_t length = detail::ReadLengthByte(comLayer);
    // The payload must hold at least the type and the checksum.
    if (length < 2) throw Exception("Invalid IR reply length " + std::to_string(length));
    auto payload = detail::ReadExactly(comLayer, length);
    detail::CheckSum(static_cast<uint32_t>(responseHeader) + length, payload);
    return payload;
}

}  // namespace Varnok::Communication::Requests
