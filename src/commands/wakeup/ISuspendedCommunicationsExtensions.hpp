#pragma once
// Retry and request routines on top of the channel that the commands share.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/io/LittleEndianStream.hpp"
#include "core/io/Stream.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/zel/TeskarZelIRCommunications.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Ostrel::Commands::ISuspendedCommunicationsExtensions {

// Sends the builder's packet; the first retries - 1 failures are swallowed
// and the last attempt is unprotected. retries <= 1: one unprotected attempt.
void SendWithRetry(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& builder, int32_t retries);

// The first packet received; the first retries - 1 attempts take a failure
// or no packet as a reason to try again, the last one's result (a packet or
// none) is returned as it is.
std::shared_ptr<Pelagon::PelagonPacket> ReceiveWithRetry(Pelagon::IPacketSession& session, int32_t retries);

// One request and its reply: the builder's packet sent with SendWithRetry,
// then ReceiveWithRetry's packet or none, each given the commands' Retries.
std::shared_ptr<Pelagon::PelagonPacket> ExchangeWithRetry(Pelagon::IPacketSession& session,
                                                          const Pelagon::PelagonPacketBuilder& builder);

// One Zel short request of the message type (body written by `payload` when
// given); the reply's body stream.
std::shared_ptr<IO::Stream> GetZelResponse(Varnok::Communication::IRawCommunications& channel, uint8_t messageType,
                                           Services::IClock& clock = Services::SystemClock::Instance());
std::shared_ptr<IO::Stream> GetZelResponse(Varnok::Communication::IRawCommunications& channel, uint8_t messageType,
                                           const std::function<void(IO::LittleEndianStream&)>& payload,
                                           Services::IClock& clock = Services::SystemClock::Instance());

// A mobile endpoint: 60,000,000 <= serial < 70,000,000.
bool IsRandel(uint32_t serialNumber);
bool IsRandel(Varnok::Communication::Teskar::ITeskarZelIRCommunications& zel);

}  // namespace Varnok::Ostrel::Commands::ISuspendedCommunicationsExtensions
