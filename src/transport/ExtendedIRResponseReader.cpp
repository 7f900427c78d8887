/*
 * Reads one extended reply from the channel in the order it arrives: start byte, length, payload
 * with its sum. After a time-out the whole sequence runs again from the start byte.
 */
#include "transport/ExtendedIRResponseReader.hpp"

#include <string>
#include <utility>

#include "core/Exceptions.hpp"
#include "transport/IRReplyReading.hpp"

namespace Varnok::Communication::Requests {

ExtendedIRResponseReader::ExtendedIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader,
                                                   int32_t readAttempts, Services::IClock& clock)
    : comLayer(comLayer), responseHeader(responseHeader), readAttempts(readAttempts), clock_(&clock) {}

std::vector<uint8_t> ExtendedIRResponseReader::ReadResponse() {
    // With readAttempts at 0 nothing is read and the result is a TimeoutException.
    return detail::RetryOnTimeout(readAttempts, [this] { return ReadResponseCore(); });
}

std::vector<uint8_t> ExtendedIRResponseReader::ReadResponseCore() {
    detail::FindStartByte(comLayer, responseHeader, *clock_, StartByteSearch);
    const uint8_t low = detail::ReadLengthByte(comLayer);
    const uint8_t high = detail::ReadLengthByte(comLayer);
    // The low byte comes first: 0x2C then 0x01 is a length of 300.
    const uint16_t length = static_cast<uint16_t>(low | (high << 8));
    // The payload must hold at least the flags, the type and the checksum.
    if (length < 3) throw Exception("Invalid extended IR reply length " + std::to_string(length));
    auto payload = detail::ReadExactly(comLayer, length);
    // The sum also covers the start byte and both length bytes, which the payload lacks, so they
    // are passed in added up.
    detail::CheckSum(static_cast<uint32_t>(responseHeader) + low + high, payload);
    return payload;
}

}  // namespace Varnok::Communication::Requests
