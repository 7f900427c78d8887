#pragma once
// The valve behind a newer-platform device: its status as the valve reports
// it, and the one exchange that commands it (a deferred acknowledgement, a
// wait the device asks for, then polls until the valve stands where it was
// sent).
#include <cstdint>
#include <functional>
#include <string>

#include "commands/CommandEnvironment.hpp"
#include "core/services/Clock.hpp"
#include "domain/models/Valve.hpp"
#include "errors/CodedError.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace Varnok::Ostrel::Commands::PelagonValve {

inline constexpr Services::Milliseconds RetryPause{1000};
inline constexpr Services::Milliseconds PollPause{1000};
inline constexpr Services::Milliseconds PollLimit{10000};
inline constexpr Services::Milliseconds SettleAfterArrival{1000};
// Added to the acknowledgement's minimum wait (in units of 1024 ms).
inline constexpr Services::Milliseconds BaseWait{25000};

// The valve's position, stroke count, custom status and status word (the
// host status shifted up a byte). With forceRead the device refreshes its
// values first. No reply after five tries: "DI-126"; a reply without the
// valve's parameters: "DI-135"; an entry missing or doubled: FormatException.
Models::ValveStatus GetCurrentPelagonValveStatus(Varnok::Pelagon::IPacketSession& session, bool forceRead,
                                                 Services::IClock& clock);

// What a command packet's exchange reports when the device stays silent or
// answers without the deferred acknowledgement.
struct ExchangeErrors {
    Model::CodedError NoResponse;
    Model::CodedError InvalidResponse;
};

// How long the exchange may be held and how a cancel reaches it.
struct ExchangeLimits {
    // Read once a second through the wait, and within each read of a poll.
    std::function<bool()> Cancelled;
    // The longest wait a device may ask for.
    Services::Milliseconds LongestWait;
};

// The site's deadline as the longest wait, with the command's cancel flag.
ExchangeLimits Limits(std::function<bool()> cancelled, const CommandEnvironment& environment);

// Sends the command packet (five tries one second apart while nothing comes
// back), waits as the acknowledgement asks, then polls the status until the
// valve stands at `expected` or ten seconds have passed ("DI-108"). A wait
// longer than the limits allow fails at once ("DI-108", naming both); a
// cancel ends the wait or the polls within a second, "DI-108" unless the
// last poll found the valve arrived.
void RunDeferredCommand(Varnok::Pelagon::IPacketSession& session, const Varnok::Pelagon::PelagonPacketBuilder& packet,
                        uint8_t expected, const ExchangeErrors& errors, const ExchangeLimits& limits,
                        Services::IClock& clock);

// A valve error with the action "Valve Movement".
Model::CodedError ValveError(std::string code, std::string message);

}  // namespace Varnok::Ostrel::Commands::PelagonValve
