/*
 * Keeps the link to the transceiver and a plain pointer to the channel that the link owns.
 * Initialize fills both and Dispose clears both. The accessors copy them out under the mutex, so a
 * thread holding the shared link keeps the object alive, though Dispose may already have ended it.
 */
#include "commands/radio/XcvrCommand.hpp"

#include <utility>

namespace Varnok::Ostrel::Commands {

using Varnok::Communication::IRawCommunications;
using Varnok::Communication::Teskar::ITransceiverProtocol;
using Varnok::Communication::Teskar::TransceiverProtocol;

// Virtual calls in a destructor do not reach derived classes, so a derived command must release
// its own resources in its own destructor.
XcvrCommand::~XcvrCommand() { XcvrCommand::Dispose(true); }

void XcvrCommand::Initialize(std::unique_ptr<IRawCommunications> coms, Services::IClock& clock, Services::ILog* log) {
    // Taken before the move below empties coms.
    IRawCommunications* raw = coms.get();
    auto protocol = TransceiverProtocol::Create(std::move(coms), clock, log);
    log_ = log;
    SetRawComs(raw);
    SetXcvrProtocol(std::move(protocol));
}

void XcvrCommand::Execute(Varnok::Communication::Teskar::PacketAction) {}

IRawCommunications* XcvrCommand::RawComs() const {
    std::lock_guard lock(mutex_);
    return rawComs_;
}

std::shared_ptr<ITransceiverProtocol> XcvrCommand::XcvrProtocol() const {
    std::lock_guard lock(mutex_);
    return xcvrProtocol_;
}

RfCommands XcvrCommand::RfCmds() const { return RfCommands(XcvrProtocol()); }

void XcvrCommand::SetRawComs(IRawCommunications* coms) {
    std::lock_guard lock(mutex_);
    rawComs_ = coms;
}

void XcvrCommand::SetXcvrProtocol(std::shared_ptr<ITransceiverProtocol> protocol) {
    std::lock_guard lock(mutex_);
    xcvrProtocol_ = std::move(protocol);
}

void XcvrCommand::Dispose(bool) {
    std::shared_ptr<ITransceiverProtocol> protocol;
    {
        std::lock_guard lock(mutex_);
        // The move leaves the member null, so a second Dispose, such as the destructor's after an
        // explicit one, does nothing. The link itself is disposed after the lock is released.
        protocol = std::move(xcvrProtocol_);
        rawComs_ = nullptr;
    }
    // The link disposes the channel once its last user is done with it.
    if (protocol) protocol->Dispose();
}

}  // namespace Varnok::Ostrel::Commands
