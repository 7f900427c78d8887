#pragma once
// Quick reads: every mobile broadcast the transceiver hears goes to a
// handler. The Zel edition also sets the transceiver up and re-programs its
// receive channels every hour, as the channel plan moves on.
#include <chrono>
#include <memory>
#include <mutex>

#include "commands/radio/XcvrCommand.hpp"
#include "core/ICallback.hpp"
#include "core/services/Clock.hpp"

namespace Varnok::Ostrel::Commands {

class QuickReadCommand : public XcvrCommand {
public:
    QuickReadCommand() = default;
    ~QuickReadCommand() override;
    using XcvrCommand::Dispose;

    // Registers `handler` for mobile broadcasts only and returns at once; the
    // handler then runs on the port's receive thread. A second call replaces
    // the first handler. Before Initialize: InvalidOperationException.
    void Execute(Varnok::Communication::Teskar::PacketAction handler) override;
    // The handler's registration; null before Execute and after Dispose.
    std::shared_ptr<ICallback> Callback() const;

    // Exactly the mobile broadcast packet; plain packets of unknown types, keep-alives and acknowledgements are not.
    static bool IsMobileBroadcast(const Varnok::Communication::Teskar::PacketPtr& packet);

protected:
    void Dispose(bool disposing) override;

private:
    mutable std::mutex callbackMutex_;
    std::shared_ptr<ICallback> callback_;
};

class ZelQuickReadCommand : public QuickReadCommand {
public:
    static constexpr Varnok::Services::Milliseconds ChannelResetTimeout = std::chrono::hours(1);

    ZelQuickReadCommand() = default;
    ~ZelQuickReadCommand() override;
    using XcvrCommand::Dispose;

    // Starts the link, sets the receive channels up (twice), clears the
    // serial-number and then the radio queue, and starts the hourly channel
    // set-up on the clock. A set-up failing twice or a clear not acknowledged
    // within 16000 ms leaves with its error.
    void Initialize(std::unique_ptr<Varnok::Communication::IRawCommunications> coms, Varnok::Services::IClock& clock,
                    Varnok::Services::ILog* log = nullptr) override;

protected:
    void Dispose(bool disposing) override;

private:
    std::mutex timerMutex_;
    std::unique_ptr<Varnok::Services::ITimer> timer_;
};

}  // namespace Varnok::Ostrel::Commands
