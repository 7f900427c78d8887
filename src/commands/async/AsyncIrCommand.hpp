#pragma once
// The base of the long endpoint operations that report their progress while
// they run. It takes a channel that is already open and owns it from then
// on: it wakes the device with the fixed-order detection, reads a
// newer-platform device's identity and hands its serial number to the
// operation's body; every other family is refused. Failures are not turned
// into a response: they leave the run, and the channel has been released by
// then. A run ends at the latest at its deadline, and at its next check
// once cancelled (the host cancels on shutdown).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/CommandEnvironment.hpp"
#include "commands/base/IrCommand.hpp"
#include "commands/wakeup/IComms.hpp"
#include "core/DateTime.hpp"
#include "core/services/Clock.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace Varnok::Ostrel::Commands {

// What every result type shares; AsyncIrCommand<T> adds the result.
class AsyncIrCommandBase : public ICancelable {
public:
    AsyncIrCommandBase(ChannelPtr channel, CommandEnvironment environment);
    // A command dropped without a run still releases its channel.
    ~AsyncIrCommandBase() override;
    AsyncIrCommandBase(const AsyncIrCommandBase&) = delete;
    AsyncIrCommandBase& operator=(const AsyncIrCommandBase&) = delete;

    // Any thread; a finished run is unaffected.
    void Cancel() override;
    bool IsCanceled() const;

protected:
    // Execute(_rawComms), then the channel released, however it ended.
    void Run();
    // Once: later calls do nothing.
    void ReleaseChannel() noexcept;

    // Detection and dispatch on the family.
    virtual void Execute(const ChannelPtr& channel);
    // The identity read, then DoCommandPelagon with the serial number text
    // ("Unknown" when the device reports no device id).
    virtual void ExecutePelagon(PgComms& comms);
    // "DI-135", nothing sent.
    virtual void ExecuteZel(ZelComms& comms);
    virtual void ExecuteVor(VorComms& comms);
    // The operation's body: every command has its own.
    virtual void DoCommandPelagon(PgComms& comms, const std::string& serialNumber) = 0;

    // The operation as its cancel and time-out errors name it.
    virtual std::string ActionName() const { return "Read"; }
    // "DI-139" once cancelled, "DI-102" past the deadline.
    void ThrowIfStopped() const;
    // Sends the request, then hands each debug line the device sends to
    // onLine until it answers true. A key acknowledgement other than 0 is
    // "DI-135"; deferred acknowledgements and other keys are passed over.
    // Five receives in a row without a packet are "DI-102"; between receives
    // the run stops when cancelled or past its deadline.
    void FollowDebugLines(PgComms& comms, const Pelagon::PelagonPacketBuilder& request,
                          const std::function<bool(const std::string& line)>& onLine);

    const CommandEnvironment& Environment() const { return environment_; }
    Services::IClock& Clock() const { return environment_.GetClock(); }
    // The local time of the environment's calendar.
    DateTime LocalNow() const;

    const ChannelPtr _rawComms;

private:
    std::shared_ptr<Pelagon::PelagonPacket> ReceivePacket(PgComms& comms);

    CommandEnvironment environment_;
    Services::Milliseconds deadline_{0};
    std::atomic<bool> released_{false};
    mutable std::mutex locker_;
    bool cancel_ = false;
};

template <class T>
class AsyncIrCommand : public AsyncIrCommandBase {
public:
    using AsyncIrCommandBase::AsyncIrCommandBase;

    // Runs the command once; the base yields no result.
    virtual std::shared_ptr<T> Execute() {
        Run();
        return nullptr;
    }

protected:
    using AsyncIrCommandBase::Execute;
};

}  // namespace Varnok::Ostrel::Commands
