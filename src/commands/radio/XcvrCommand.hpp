#pragma once
// The base of the commands that run on the radio transceiver's own port: it
// owns the link to the transceiver for the command's life.
#include <memory>
#include <mutex>

#include "commands/radio/RfCommands.hpp"
#include "core/IDisposable.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Ostrel::Commands {

class XcvrCommand : public IDisposable {
public:
    XcvrCommand() = default;
    ~XcvrCommand() override;
    XcvrCommand(const XcvrCommand&) = delete;
    XcvrCommand& operator=(const XcvrCommand&) = delete;

    // Takes the opened transceiver channel and starts the link over it. The
    // clock and the log must outlive the command.
    virtual void Initialize(std::unique_ptr<Varnok::Communication::IRawCommunications> coms,
                            Varnok::Services::IClock& clock, Varnok::Services::ILog* log = nullptr);
    // Does nothing here.
    virtual void Execute(Varnok::Communication::Teskar::PacketAction handler);
    // Ends what the command started and closes the link and its port.
    void Dispose() override { Dispose(true); }

    // Null before Initialize and after Dispose. The channel belongs to the link.
    Varnok::Communication::IRawCommunications* RawComs() const;
    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> XcvrProtocol() const;
    // A new one on every call, on the one link. Before Initialize:
    // ArgumentNullException "xcvr".
    RfCommands RfCmds() const;

protected:
    // Whatever `disposing` says, the link (and with it the port) is disposed.
    virtual void Dispose(bool disposing);
    void SetRawComs(Varnok::Communication::IRawCommunications* coms);
    void SetXcvrProtocol(std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> protocol);
    Varnok::Services::ILog* Log() const { return log_; }

private:
    // Guards the two members below: a detail read takes the link on another thread.
    mutable std::mutex mutex_;
    Varnok::Communication::IRawCommunications* rawComs_ = nullptr;
    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> xcvrProtocol_;
    Varnok::Services::ILog* log_ = nullptr;
};

}  // namespace Varnok::Ostrel::Commands
