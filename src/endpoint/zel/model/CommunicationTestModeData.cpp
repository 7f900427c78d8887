/*
 * Holds the test settings and writes them as one fixed-order record. The ranged settings go
 * through setters that share one check, while the public fields are written as they stand.
 */
#include "endpoint/zel/model/CommunicationTestModeData.hpp"

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {
// Both bounds are allowed values: for the channel 1 and 50 pass, 0 and 51 throw. The setters call
// this before they assign, which is what keeps the old value on failure.
void CheckRange(std::uint8_t value, std::uint8_t low, std::uint8_t high, const char* message) {
    if (value < low || value > high) throw ArgumentOutOfRangeException("value", message);
}
}  // namespace

void CommunicationTestModeData::SetChannel(std::uint8_t value) {
    CheckRange(value, 1, 50, "Communication Test Mode Channel out of range");
    channel_ = value;
}

void CommunicationTestModeData::SetGwTxPwr(std::uint8_t value) {
    CheckRange(value, 10, 30, "Communication Test Mode Gateway transmit power out of range");
    gwTxPwr_ = value;
}

void CommunicationTestModeData::SetGwPush(std::uint8_t value) {
    CheckRange(value, 0, 1, "Communication Test Mode Push out of range");
    gwPush_ = value;
}

void CommunicationTestModeData::SetGwDelay(std::uint8_t value) {
    CheckRange(value, 0, 1, "Communication Test Model Gateway delay out of range");
    gwDelay_ = value;
}

// Checks nothing itself. Channel and transmit power start at 0, below their ranges, so set both
// before writing.
void CommunicationTestModeData::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteByte(static_cast<std::uint8_t>(Destination));
    writer.WriteUInt32(GatewayAddress);
    writer.WriteByte(channel_);
    writer.WriteByte(gwTxPwr_);
    writer.WriteByte(gwPush_);
    writer.WriteByte(gwDelay_);
    writer.WriteUInt16(CommRate);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
