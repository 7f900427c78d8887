/*
 * Runs the transceiver link: received bytes pass through the scanner, frames become packets, and
 * each packet goes to the oldest unserved command waiting for its type and then to the registered
 * callbacks. SendCommand writes a frame and sleeps until its waiter is served, the time is up or
 * the link is disposed. Receiving is serialised by receiveMutex_, while waitMutex_,
 * callbackLocker_ and channelMutex_ each guard their own part of the state. Dispose stops the
 * timer, releases the waiting commands and only then lets go of the channel and the callbacks.
 */
#include "endpoint/radio/TransceiverProtocol.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/Exceptions.hpp"
#include "core/TimeoutActionReference.hpp"

namespace Varnok::Communication::Teskar {

using Scanning::FramingPacket;
using Vor::RF::VorFramingPacket;
using Zel::RF::ZelFramingPacket;

TransceiverProtocol::TransceiverProtocol(std::unique_ptr<IRawCommunications> communications, Services::IClock& clock,
                                         Services::ILog* log)
    : clock_(clock),
      log_(log),
      scanner_([this](const std::shared_ptr<FramingPacket>& packet) { OnFramingPacketReceived(packet); }) {
    // Checked before anything is subscribed or started, so this throw leaves no handler or timer
    // behind that points at a half-built object.
    if (!communications) throw ArgumentNullException("communications");
    // The last user of the channel, not necessarily the protocol, disposes it.
    communications_ = std::shared_ptr<IRawCommunications>(communications.release(), [](IRawCommunications* channel) {
        // A shared_ptr deleter must not throw. A failed Dispose is swallowed so that the delete
        // below still happens.
        try {
            channel->Dispose();
        } catch (const std::exception&) {
        }
        delete channel;
    });
    // The scanner needs its strategies before the handler below is added, since bytes may arrive
    // from that moment on.
    AddRadioStrategiesTo(scanner_);
    // A header cut short must not hold back what the transceiver sends after a pause.
    scanner_.GiveUpPendingFrameAfter(clock_, RadioByteGap);
    // The channel may outlive the protocol (a writer in flight holds it) and
    // run a handler it copied before the removal: both reach it through the gate.
    gate_ = std::make_shared<Varnok::Gate>();
    // The empty block a quiet line raises after the gap lets the scanner give
    // up or deliver what it holds without waiting for the next byte.
    dataToken_ = communications_->AddDataReceivedWithPauses(
        [gate = gate_, this](IRawCommunications&, const DataReceivedEventArgs& e) {
            gate->Use([&] {
                // A callback may let go of the link's last owner; the scanner,
                // the lock and the callback list stay until the delivery returns.
                const auto held = [this] {
                    // The result is empty when the link was built without Create, or when bytes
                    // arrive before Create has set self_. Then nothing is held during the
                    // delivery.
                    std::lock_guard lock(selfMutex_);
                    return self_.lock();
                }();
                OnDataReceived(e.Value);
            });
        },
        RadioByteGap);
    // Started last, because a tick uses the channel, and passed through the gate like the data
    // handler.
    keepAliveTimer_ =
        clock_.StartTimer(Services::Milliseconds(KeepAlivePeriod), Services::Milliseconds(KeepAlivePeriod),
                          [gate = gate_, this] { gate->Use([&] { SendKeepAlive(); }); });
}

std::shared_ptr<TransceiverProtocol> TransceiverProtocol::Create(std::unique_ptr<IRawCommunications> communications,
                                                                 Services::IClock& clock, Services::ILog* log) {
    auto link = std::make_shared<TransceiverProtocol>(std::move(communications), clock, log);
    // The channel may deliver as soon as the constructor has subscribed, so the receive thread can
    // be reading self_ while it is set here.
    std::lock_guard lock(link->selfMutex_);
    link->self_ = link;
    return link;
}

TransceiverProtocol::~TransceiverProtocol() {
    Dispose();
    // Dispose ends new deliveries, and this waits for one still running. Without it the scanner
    // and the locks would be destroyed under that delivery.
    gate_->CloseAndWait();
}

void TransceiverProtocol::Dispose() {
    // Only the first caller does the work. A second one returns at once, possibly before the first
    // has finished.
    if (disposed_.exchange(true)) return;
    if (keepAliveTimer_) {
        keepAliveTimer_->Stop();
        keepAliveTimer_.reset();
    }
    std::map<EventToken, std::function<void()>> wakes;
    {
        // disposed_ is already true when this lock is taken. A command that got the lock earlier
        // is counted in clockWaits_ and woken here; one that gets it later sees disposed_ and
        // never touches the clock.
        std::unique_lock lock(waitMutex_);
        wakes.swap(wakes_);
        waitSignal_.notify_all();
        waitSignal_.wait(lock, [&] { return clockWaits_ == 0; });
    }
    // Run without waitMutex_, so a wake may call RemoveDisposed, and guarded one by one, so a
    // throwing wake does not keep the others from running.
    for (const auto& [token, wake] : wakes) {
        try {
            wake();
        } catch (const std::exception& e) {
            Fail("disposal wake-up", &e);
        }
    }
    std::shared_ptr<IRawCommunications> channel;
    {
        std::lock_guard lock(channelMutex_);
        // From here on Channel() returns null. A writer that took its copy earlier keeps the
        // channel alive until its write is done.
        channel = std::move(communications_);
    }
    if (channel) channel->RemoveDataReceived(dataToken_);
    // No packet comes any more: what the registrations hold of their callers goes now.
    std::vector<std::shared_ptr<ICallback>> dropped;
    {
        std::lock_guard lock(callbackLocker_);
        dropped.swap(callbacks_);
    }
}

bool TransceiverProtocol::OnReceiveThread() const { return receiveThread_.load() == std::this_thread::get_id(); }

// No wake is lost: under waitMutex_ it is either stored before Dispose takes the map, or disposed_
// is seen and it runs right here. The result 0 means that it has already run and there is nothing
// to remove.
EventToken TransceiverProtocol::AddDisposed(std::function<void()> wake) {
    {
        std::lock_guard lock(waitMutex_);
        if (!disposed_) {
            wakes_.emplace(++nextWake_, std::move(wake));
            return nextWake_;
        }
    }
    wake();
    return 0;
}

// Does not wait: a wake that Dispose has already taken from the map may still run after this
// returns.
void TransceiverProtocol::RemoveDisposed(EventToken token) {
    std::lock_guard lock(waitMutex_);
    wakes_.erase(token);
}

std::shared_ptr<IRawCommunications> TransceiverProtocol::Channel() const {
    std::lock_guard lock(channelMutex_);
    return communications_;
}

void TransceiverProtocol::Fail(const char* where, const std::exception* error) {
    ++failures_;
    if (log_ != nullptr) log_->Write(Services::ILog::Level::Error, fmt::format("Radio {} failed", where), error);
}

void TransceiverProtocol::SendKeepAlive() {
    try {
        const auto channel = Channel();
        if (!channel) return;
        // The same lock that SendCommand writes under, so keep-alive bytes cannot land in the
        // middle of a command frame.
        std::lock_guard lock(channel->Locker());
        channel->Write(KeepAlive);
    } catch (const std::exception& e) {
        Fail("keep-alive", &e);
    }
}

void TransceiverProtocol::OnDataReceived(std::span<const uint8_t> bytes) {
    // Held through parsing and all callbacks, so packets are handled one at a time, and a slow
    // callback delays everything behind it.
    std::lock_guard lock(receiveMutex_);
    receiveThread_.store(std::this_thread::get_id());
    try {
        scanner_.Process(bytes, 0, static_cast<int32_t>(bytes.size()));
    } catch (const std::exception& e) {
        Fail("frame", &e);
    }
    // Cleared while receiveMutex_ is still held; later it could wipe the id that the next delivery
    // has just stored.
    receiveThread_.store(std::thread::id{});
}

void TransceiverProtocol::OnFramingPacketReceived(const std::shared_ptr<FramingPacket>& packet) {
    // Nothing that arrives over the air may stop the receive thread.
    try {
        if (auto keepAlive = std::dynamic_pointer_cast<KeepAliveFramingPacket>(packet)) {
            OnPacketReceived(std::make_shared<KeepAliveReceivedPacket>(keepAlive));
        } else if (auto vor = std::dynamic_pointer_cast<VorFramingPacket>(packet)) {
            // Tested before IsValid, so a keep-alive counts whatever its validity. It is rebuilt
            // as the plain keep-alive packet, which gives listeners one type for both framings.
            if (vor->IsKeepAlive) {
                const uint8_t header = 0x4B;
                auto empty = std::make_shared<KeepAliveFramingPacket>(std::span<const uint8_t>(&header, 1));
                OnPacketReceived(std::make_shared<KeepAliveReceivedPacket>(empty));
            } else if (vor->IsValid) {
                ParsedTransceiverReceivedPacket::Signal(vor, [this](const PacketPtr& p) { OnPacketReceived(p); });
            }
        } else if (auto zel = std::dynamic_pointer_cast<ZelFramingPacket>(packet)) {
            if (zel->IsValid)
                ParsedTransceiverReceivedPacket::Signal(zel, [this](const PacketPtr& p) { OnPacketReceived(p); });
        }
        // Another frame class has no handler: dropped.
    } catch (const std::exception& e) {
        Fail("packet parser", &e);
    }
}

void TransceiverProtocol::OnPacketReceived(const PacketPtr& packet) {
    std::vector<std::shared_ptr<ICallback>> copy;
    {
        std::lock_guard lock(callbackLocker_);
        // Staleness is read on a snapshot: an expiry action may change the list
        // meanwhile, and what it registers sees only later packets.
        const auto snapshot = callbacks_;
        std::vector<std::shared_ptr<ICallback>> stale;
        for (const auto& c : snapshot) {
            // Starts as true so that a callback whose IsStale throws is dropped and not called.
            bool isStale = true;
            try {
                isStale = c->IsStale();
            } catch (const std::exception& e) {
                Fail("time-out action", &e);
            }
            (isStale ? stale : copy).push_back(c);
        }
        // With A, B and C registered and B expired, B's action may register D. The snapshot still
        // holds A, B and C, so this packet goes to A and C, and the list ends as A, C, D.
        std::erase_if(callbacks_, [&](const std::shared_ptr<ICallback>& c) {
            return std::find(stale.begin(), stale.end(), c) != stale.end();
        });
    }
    {
        std::lock_guard lock(waitMutex_);
        for (auto& waiter : waiters_) {
            // One packet serves one command. With two commands waiting for the same type, the
            // first reply goes to the older and the second to the younger, even if the older has
            // not woken up yet.
            if (!waiter->result && waiter->type == packet->MessageType) {
                waiter->result = packet;
                waitSignal_.notify_all();
                break;
            }
        }
    }
    const std::any argument = packet;
    // No list lock is held here, so a callback may register or remove others. One removed after
    // the copy was made is still called for this packet.
    for (const auto& callback : copy) {
        try {
            callback->Call(argument);
        } catch (const std::exception& e) {
            Fail("callback", &e);
        }
    }
}

void TransceiverProtocol::AddCallback(std::shared_ptr<ICallback> reference) {
    if (!reference) throw ArgumentNullException("reference");
    std::lock_guard lock(callbackLocker_);
    callbacks_.push_back(std::move(reference));
}

void TransceiverProtocol::RegisterCallback(std::shared_ptr<ICallback> reference) { AddCallback(std::move(reference)); }

std::shared_ptr<ICallback> TransceiverProtocol::RegisterCallback(PacketAction action) {
    auto reference = std::make_shared<ActionReference<PacketPtr>>(Action<PacketPtr>(std::move(action)));
    AddCallback(reference);
    return reference;
}

// The filter must not be empty here: calling an empty std::function throws, and the action would
// be skipped for every packet. RegisterAutoRemoveCallback does accept an empty one and then takes
// the first packet.
std::shared_ptr<ICallback> TransceiverProtocol::RegisterCallback(PacketAction action, PacketFilter filter) {
    return RegisterCallback([action = std::move(action), filter = std::move(filter)](const PacketPtr& packet) {
        if (filter(packet)) action(packet);
    });
}

std::shared_ptr<ICallback> TransceiverProtocol::RegisterAutoRemoveCallback(PacketAction action, PacketFilter filter,
                                                                           TimeoutAction onTimeout) {
    auto reference = std::make_shared<TimeoutActionReference<PacketPtr>>(
        DefaultTimeout, onTimeout ? std::move(onTimeout) : TimeoutAction([] {}), clock_);
    // The reference owns the action set below, so a strong pointer captured in it would form a
    // cycle that is never freed.
    std::weak_ptr<TimeoutActionReference<PacketPtr>> weak = reference;
    // Shared through a pointer because std::function copies its target and an atomic cannot be
    // copied; all copies must see one flag.
    auto fired = std::make_shared<std::atomic<bool>>(false);
    reference->Value = Action<PacketPtr>(
        [this, weak, fired, action = std::move(action), filter = std::move(filter)](const PacketPtr& packet) {
            if (filter && !filter(packet)) return;
            if (fired->exchange(true)) return;
            auto self = weak.lock();
            if (self) {
                // Retired and removed before the action runs, so it is gone from the list even if
                // the action throws or registers a successor.
                self->SetStale();
                RemoveCallback(self);
            }
            action(packet);
        });
    // Added only once Value is set, so no packet can meet a reference without its action.
    AddCallback(reference);
    return reference;
}

std::shared_ptr<ICallback> TransceiverProtocol::RegisterAutoRemoveCallback(PacketAction action) {
    return RegisterAutoRemoveCallback(std::move(action), PacketFilter{}, TimeoutAction{});
}
std::shared_ptr<ICallback> TransceiverProtocol::RegisterAutoRemoveCallback(PacketAction action,
                                                                           TimeoutAction onTimeout) {
    return RegisterAutoRemoveCallback(std::move(action), PacketFilter{}, std::move(onTimeout));
}
std::shared_ptr<ICallback> TransceiverProtocol::RegisterAutoRemoveCallback(PacketAction action, PacketFilter filter) {
    return RegisterAutoRemoveCallback(std::move(action), std::move(filter), TimeoutAction{});
}

void TransceiverProtocol::RemoveCallback(const std::shared_ptr<ICallback>& callback) {
    if (!callback) return;
    std::lock_guard lock(callbackLocker_);
    // Compares with Equals, not by pointer, and erases the first match only: a callback registered
    // twice has to be removed twice.
    const auto found = std::find_if(callbacks_.begin(), callbacks_.end(),
                                    [&](const std::shared_ptr<ICallback>& c) { return c->Equals(*callback); });
    if (found != callbacks_.end()) callbacks_.erase(found);
}

std::size_t TransceiverProtocol::CallbackCount() const {
    std::lock_guard lock(callbackLocker_);
    return callbacks_.size();
}

std::size_t TransceiverProtocol::PendingCommands() const {
    std::lock_guard lock(waitMutex_);
    return waiters_.size();
}

PacketPtr TransceiverProtocol::SendCommand(std::span<const uint8_t> buffer, uint8_t expectedResponseMessageType) {
    return SendCommand(buffer, expectedResponseMessageType, DefaultTimeout);
}

PacketPtr TransceiverProtocol::SendCommand(std::span<const uint8_t> buffer, uint8_t expectedResponseMessageType,
                                           int32_t timeout) {
    if (disposed_) throw ObjectDisposedException("TransceiverProtocol");
    // The reply is delivered by this very thread, so waiting on it could end only by time-out or
    // disposal.
    if (OnReceiveThread())
        throw InvalidOperationException("A command cannot wait for its reply on the radio receive thread");
    auto waiter = std::make_shared<Waiter>(Waiter{expectedResponseMessageType, nullptr});
    {
        std::lock_guard lock(waitMutex_);
        // Queued before the write, so a reply that arrives before Write returns still finds its
        // waiter.
        waiters_.push_back(waiter);
    }
    // A waiter that gives up is removed, so a late reply never serves the next command.
    auto forget = [&] {
        std::lock_guard lock(waitMutex_);
        std::erase(waiters_, waiter);
    };
    try {
        const auto channel = Channel();
        if (!channel) throw ObjectDisposedException("TransceiverProtocol");
        // Held for the write alone and not for the wait, so other commands and keep-alives can go
        // out meanwhile.
        std::lock_guard lock(channel->Locker());
        channel->Write(buffer);
    } catch (...) {
        forget();
        throw;
    }
    std::unique_lock lock(waitMutex_);
    // The clock's owner may let go of it once the link is disposed: a wait
    // starts only before that, and the disposal waits for it to leave.
    if (!disposed_) {
        ++clockWaits_;
        clock_.WaitFor(lock, waitSignal_, Services::Milliseconds(timeout),
                       [&] { return waiter->result != nullptr || disposed_; });
        // Dispose sleeps on the same signal until this count is back at zero.
        if (--clockWaits_ == 0) waitSignal_.notify_all();
    }
    std::erase(waiters_, waiter);
    // A reply wins over disposal and time-out: if it came in at the last moment, it is still
    // returned.
    if (waiter->result) return waiter->result;
    if (disposed_) throw ObjectDisposedException("TransceiverProtocol");
    throw TimeoutException();
}

}  // namespace Varnok::Communication::Teskar
