/*
 * Subscribes a handler to one type of transceiver packet and keeps the registration so it can be
 * replaced or removed. The Zel class adds channel set-up and a repeating timer on the same link.
 * Initialize comes before Execute, and Dispose takes things down from the outside in: timer,
 * callback, then the base class. The mutexes guard just the stored pointers; calls to the protocol
 * and the timer's Stop run outside them.
 */
#include "commands/radio/QuickReadCommand.hpp"

#include <typeinfo>
#include <utility>

#include "commands/radio/XcvrExtensions.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"

namespace Varnok::Ostrel::Commands {

using Varnok::Communication::Teskar::MobileMessageReceivedPacket;
using Varnok::Communication::Teskar::PacketAction;
using Varnok::Communication::Teskar::PacketPtr;

// After a ZelQuickReadCommand this is a second pass: callback_ is already null, so no callback is
// removed twice.
QuickReadCommand::~QuickReadCommand() { QuickReadCommand::Dispose(true); }

bool QuickReadCommand::IsMobileBroadcast(const PacketPtr& packet) {
    if (!packet) return false;
    const auto& received = *packet;
    // typeid compares the exact dynamic type, so a class derived from MobileMessageReceivedPacket
    // is refused, where dynamic_cast would let it in.
    return typeid(received) == typeid(MobileMessageReceivedPacket);
}

void QuickReadCommand::Execute(PacketAction handler) {
    if (!handler) throw ArgumentNullException("handler");
    const auto protocol = XcvrProtocol();
    if (!protocol) throw InvalidOperationException("The transceiver link is not initialized.");
    // The new handler is registered before the old one is removed, which leaves no gap without a
    // registration.
    auto callback = protocol->RegisterCallback(std::move(handler), &IsMobileBroadcast);
    std::shared_ptr<ICallback> previous;
    {
        std::lock_guard lock(callbackMutex_);
        previous = std::exchange(callback_, std::move(callback));
    }
    if (previous) protocol->RemoveCallback(previous);
}

std::shared_ptr<ICallback> QuickReadCommand::Callback() const {
    std::lock_guard lock(callbackMutex_);
    return callback_;
}

void QuickReadCommand::Dispose(bool disposing) {
    std::shared_ptr<ICallback> callback;
    {
        std::lock_guard lock(callbackMutex_);
        // Moving out leaves callback_ null, so Callback() reports null from here on and a repeated
        // Dispose finds nothing to remove.
        callback = std::move(callback_);
    }
    if (const auto protocol = XcvrProtocol(); protocol && callback) protocol->RemoveCallback(callback);
    XcvrCommand::Dispose(disposing);
}

ZelQuickReadCommand::~ZelQuickReadCommand() { ZelQuickReadCommand::Dispose(true); }

void ZelQuickReadCommand::Initialize(std::unique_ptr<Varnok::Communication::IRawCommunications> coms,
                                     Services::IClock& clock, Services::ILog* log) {
    XcvrCommand::Initialize(std::move(coms), clock, log);
    const auto protocol = XcvrProtocol();
    // Set-up and clearing come before the timer is created, so if either throws, no timer is left
    // running.
    XcvrExtensions::SetupChannel(*protocol, log);
    XcvrExtensions::ClearQueues(*protocol);
    // On the timer's thread no caller hears an error: it is logged, and the
    // next hour tries again.
    auto timer = clock.StartTimer(ChannelResetTimeout, ChannelResetTimeout, [protocol, log] {
        try {
            XcvrExtensions::SetupChannel(*protocol, log);
        } catch (const std::exception& e) {
            // The lambda holds log as a raw pointer, so the log must live until Dispose has
            // stopped the timer.
            if (log != nullptr) log->Error("Hourly channel setup failed", e);
        }
    });
    std::lock_guard lock(timerMutex_);
    timer_ = std::move(timer);
}

void ZelQuickReadCommand::Dispose(bool disposing) {
    std::unique_ptr<Services::ITimer> timer;
    {
        std::lock_guard lock(timerMutex_);
        timer = std::move(timer_);
    }
    // Waits for a set-up under way, which the link ends within its window.
    if (timer) timer->Stop();
    // Follows the stop, so no hourly set-up is running while the base classes let go of the link.
    QuickReadCommand::Dispose(disposing);
}

}  // namespace Varnok::Ostrel::Commands
