#pragma once
// The link to the radio transceiver: frames cut from its byte stream become
// packets handed to registered callbacks on the receive thread; commands are
// written and their reply awaited; a keep-alive goes out every 5000 ms.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Gate.hpp"
#include "core/ICallback.hpp"
#include "core/IDisposable.hpp"
#include "core/Locker.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/PacketScanner.hpp"

namespace Varnok::Communication::Teskar {

using PacketAction = std::function<void(const PacketPtr&)>;
using PacketFilter = std::function<bool(const PacketPtr&)>;
using TimeoutAction = std::function<void()>;

// Shared-owned links lend themselves to the workers that send for them
// (shared_from_this), so that a worker never outlives the link it uses.
class ITransceiverProtocol : public IDisposable, public std::enable_shared_from_this<ITransceiverProtocol> {
public:
    static constexpr int32_t DefaultTimeout = 16000;

    virtual std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action) = 0;
    virtual std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action, TimeoutAction onTimeout) = 0;
    virtual std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action, PacketFilter filter) = 0;
    virtual std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action, PacketFilter filter,
                                                                  TimeoutAction onTimeout) = 0;
    virtual void RegisterCallback(std::shared_ptr<ICallback> reference) = 0;
    virtual std::shared_ptr<ICallback> RegisterCallback(PacketAction action) = 0;
    virtual std::shared_ptr<ICallback> RegisterCallback(PacketAction action, PacketFilter filter) = 0;
    virtual void RemoveCallback(const std::shared_ptr<ICallback>& callback) = 0;
    // The first packet of the type that arrives after the call began; each
    // packet completes one waiter only, the oldest. TimeoutException when none
    // comes in time.
    virtual PacketPtr SendCommand(std::span<const uint8_t> buffer, uint8_t expectedResponseMessageType) = 0;
    virtual PacketPtr SendCommand(std::span<const uint8_t> buffer, uint8_t expectedResponseMessageType,
                                  int32_t timeout) = 0;
    // The clock the link measures its windows with; requests wait on it.
    virtual Services::IClock& Clock() = 0;
    // Runs `wake` once when the link is disposed (at once when it already is),
    // so that a wait for a reply on a signal of the caller's own ends then.
    virtual EventToken AddDisposed(std::function<void()> wake) = 0;
    virtual void RemoveDisposed(EventToken token) = 0;
    // True on the thread that is delivering packets right now: callbacks and
    // expiry actions run there, and a reply can only come once it returns.
    virtual bool OnReceiveThread() const = 0;
};

class TransceiverProtocol final : public ITransceiverProtocol {
public:
    static constexpr int32_t KeepAlivePeriod = 5000;
    static constexpr std::array<uint8_t, 3> KeepAlive{0x4B, 0x01, 0x0D};

    // Owns the channel. The clock and the log must outlive the protocol.
    // Disposal fails every waiting SendCommand at once with
    // ObjectDisposedException and drops every registration; a write under way
    // keeps the channel, which is disposed when its last user is done. Once
    // disposal returns, no SendCommand (a worker's on the pool, say) uses the clock.
    // Destruction waits for a delivery or keep-alive in flight on another thread.
    // A callback may let go of the last owner of a shared-owned protocol: the
    // delivery holds it until it returns, and it ends on the receive thread then.
    TransceiverProtocol(std::unique_ptr<IRawCommunications> communications, Services::IClock& clock,
                        Services::ILog* log = nullptr);
    // A shared-owned link whose deliveries hold it (see above). A link made
    // otherwise is not held by its deliveries: its owner must not let go of it
    // from a callback.
    static std::shared_ptr<TransceiverProtocol> Create(std::unique_ptr<IRawCommunications> communications,
                                                       Services::IClock& clock, Services::ILog* log = nullptr);
    ~TransceiverProtocol() override;

    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action) override;
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action, TimeoutAction onTimeout) override;
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action, PacketFilter filter) override;
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction action, PacketFilter filter,
                                                          TimeoutAction onTimeout) override;
    void RegisterCallback(std::shared_ptr<ICallback> reference) override;
    std::shared_ptr<ICallback> RegisterCallback(PacketAction action) override;
    std::shared_ptr<ICallback> RegisterCallback(PacketAction action, PacketFilter filter) override;
    void RemoveCallback(const std::shared_ptr<ICallback>& callback) override;
    PacketPtr SendCommand(std::span<const uint8_t> buffer, uint8_t expectedResponseMessageType) override;
    // On the receive thread it is InvalidOperationException: the reply could never be delivered.
    PacketPtr SendCommand(std::span<const uint8_t> buffer, uint8_t expectedResponseMessageType,
                          int32_t timeout) override;
    Services::IClock& Clock() override { return clock_; }
    bool OnReceiveThread() const override;
    EventToken AddDisposed(std::function<void()> wake) override;
    void RemoveDisposed(EventToken token) override;

    void Dispose() override;
    bool Disposed() const { return disposed_.load(); }
    std::size_t CallbackCount() const;
    std::size_t PendingCommands() const;
    // Frames dropped because parsing them, or a callback, failed.
    uint64_t Failures() const { return failures_; }

    // The receive path, as the channel's data event runs it.
    void OnDataReceived(std::span<const uint8_t> bytes);

private:
    struct Waiter {
        uint8_t type;
        PacketPtr result;
    };

    void SendKeepAlive();
    void OnFramingPacketReceived(const std::shared_ptr<Scanning::FramingPacket>& packet);
    void OnPacketReceived(const PacketPtr& packet);
    void AddCallback(std::shared_ptr<ICallback> reference);
    void Fail(const char* where, const std::exception* error);
    // The channel for one use; null once disposed.
    std::shared_ptr<IRawCommunications> Channel() const;

    // Shared with the users in flight; guarded by channelMutex_.
    mutable std::mutex channelMutex_;
    std::shared_ptr<IRawCommunications> communications_;
    Services::IClock& clock_;
    Services::ILog* log_;
    // Re-entrant: an expiry action runs under it and may register or remove callbacks.
    mutable Locker callbackLocker_;
    std::vector<std::shared_ptr<ICallback>> callbacks_;
    // Waiting SendCommands, oldest first; guarded by waitMutex_.
    mutable std::mutex waitMutex_;
    std::condition_variable waitSignal_;
    std::deque<std::shared_ptr<Waiter>> waiters_;
    // SendCommands waiting on the clock right now.
    int clockWaits_ = 0;
    std::map<EventToken, std::function<void()>> wakes_;
    EventToken nextWake_ = 0;
    // One receive path at a time: a port delivers from one thread, but a pair
    // or a test may write from several, and the scanner keeps state.
    std::mutex receiveMutex_;
    std::atomic<std::thread::id> receiveThread_{};
    Scanning::PacketScanner scanner_;
    // What the channel's data event and the keep-alive timer hold of the
    // protocol: they may run after it is gone, and find the gate closed then.
    std::shared_ptr<Varnok::Gate> gate_;
    // The owner a delivery holds, set once the shared owner exists: reading
    // the link's own weak reference there would race with make_shared's write.
    mutable std::mutex selfMutex_;
    std::weak_ptr<TransceiverProtocol> self_;
    EventToken dataToken_ = 0;
    std::unique_ptr<Services::ITimer> keepAliveTimer_;
    std::atomic<uint64_t> failures_{0};
    std::atomic<bool> disposed_{false};
};

}  // namespace Varnok::Communication::Teskar
