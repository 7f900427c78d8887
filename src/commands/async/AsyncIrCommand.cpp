/*
 * Carries a long endpoint operation from an open channel to its end. Run fixes the deadline,
 * Execute wakes the device and dispatches on its family, and ExecutePelagon reads the identity
 * before it calls the operation's body. A body can then use FollowDebugLines to send a request and
 * work through the device's answers. Cancellation and the deadline are polled through
 * ThrowIfStopped, so a stop takes effect at the next check rather than at once. The channel is
 * released on success, on failure and on destruction, but disposed of once.
 */
#include "commands/async/AsyncIrCommand.hpp"

#include <fmt/format.h>

#include "commands/base/CommandDeadline.hpp"
#include "commands/base/Retry.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/Exceptions.hpp"
#include "core/ObjectExtensions.hpp"
#include "core/collections/OfType.hpp"
#include "core/io/StreamExtensions.hpp"
#include "domain/mapping/PelagonReader.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/AcknowledgeModels.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Ostrel::Model::CodedErrors;
using Pelagon::PelagonCoreKey;

using Collections::FirstOfType;

// The whole value as text, every NUL taken out wherever it stands.
std::string DebugLine(const Pelagon::PelagonParameter& parameter) {
    // A parameter without a value gives an empty line, which still reaches the callback.
    if (!parameter.HasData()) return {};
    parameter.Data->SeekToBeginning();
    return parameter.Data->ReadStringToEnd();
}

}  // namespace

AsyncIrCommandBase::AsyncIrCommandBase(ChannelPtr channel, CommandEnvironment environment)
    : _rawComms(std::move(channel)), environment_(std::move(environment)) {}

AsyncIrCommandBase::~AsyncIrCommandBase() { ReleaseChannel(); }

void AsyncIrCommandBase::Cancel() {
    // The host may cancel from another thread while the run polls the flag, so both sides take the
    // lock.
    std::lock_guard<std::mutex> guard(locker_);
    cancel_ = true;
}

bool AsyncIrCommandBase::IsCanceled() const {
    std::lock_guard<std::mutex> guard(locker_);
    return cancel_;
}

void AsyncIrCommandBase::Run() {
    // Set before detection, so the time spent on waking the device and reading its identity counts
    // against the limit.
    deadline_ = Clock().Now() + std::chrono::seconds(CommandDeadline::Seconds(environment_));
    try {
        Execute(_rawComms);
    } catch (...) {
        // Released before the rethrow, so whoever catches the failure finds the channel already
        // free.
        ReleaseChannel();
        throw;
    }
    ReleaseChannel();
}

void AsyncIrCommandBase::ReleaseChannel() noexcept {
    // exchange returns the old value: the first caller sees false and disposes, while the
    // destructor after a finished run sees true and does nothing.
    if (!released_.exchange(true)) ObjectExtensions::SafeDispose(_rawComms);
}

void AsyncIrCommandBase::Execute(const ChannelPtr& channel) {
    const auto comms = NewWakeup::Wakeup(channel, environment_);
    switch (comms->Family()) {
        case DeviceFamily::Pelagon: return ExecutePelagon(As<PgComms>(*comms));
        case DeviceFamily::Zel: return ExecuteZel(As<ZelComms>(*comms));
        // No command serves the extended Zel edition.
        case DeviceFamily::ExtendedZel: throw ForwardErrorException(CodedErrors::ActionNotSupported());
        case DeviceFamily::Vor: return ExecuteVor(As<VorComms>(*comms));
        // Leaves the switch for the plain exception below, which carries no coded error, unlike
        // the refusals of the other families.
        case DeviceFamily::DrisselLcd: break;
    }
    throw Exception("Invalid COM protocol");
}

void AsyncIrCommandBase::ExecutePelagon(PgComms& comms) {
    Mapping::PelagonReader models;
    models.push_back(std::make_shared<Pelagon::Model::ProductCodeModel>());
    models.push_back(std::make_shared<Pelagon::Model::DeviceIdModel>());
    models.Read(comms.Session());
    const auto deviceId = FirstOfType<Pelagon::Model::DeviceIdModel>(models);
    // The tests run left to right, so a missing model is not dereferenced; a device id without a
    // serial number also becomes "Unknown".
    const std::string serialNumber = deviceId && deviceId->SerialNumber ? deviceId->ToString() : "Unknown";
    DoCommandPelagon(comms, serialNumber);
}

void AsyncIrCommandBase::ExecuteZel(ZelComms&) { throw ForwardErrorException(CodedErrors::ActionNotSupported()); }

void AsyncIrCommandBase::ExecuteVor(VorComms&) { throw ForwardErrorException(CodedErrors::ActionNotSupported()); }

void AsyncIrCommandBase::ThrowIfStopped() const {
    // Tested before the deadline, so a run that is both cancelled and late reports the
    // cancellation.
    if (IsCanceled()) throw ForwardErrorException(CodedErrors::ActionCanceled(ActionName()));
    // Reaching the deadline exactly already counts as late. The exception built here is not thrown
    // itself; it goes into the coded error as its cause.
    if (Clock().Now() >= deadline_) {
        const TimeoutException late(
            fmt::format("The endpoint did not finish within {} seconds.", CommandDeadline::Seconds(environment_)));
        throw ForwardErrorException(CodedErrors::CommunicationTimeout(late, ActionName()));
    }
}

std::shared_ptr<Pelagon::PelagonPacket> AsyncIrCommandBase::ReceivePacket(PgComms& comms) {
    std::shared_ptr<Pelagon::PelagonPacket> packet;
    try {
        // ThrowIfStopped is handed to the retry so that a silent device cannot hold a cancelled or
        // overdue run through all its receives.
        packet = Retry(
            Failures::AllButLast, [&] { return comms.Session().Receive(); }, Retries, [this] { ThrowIfStopped(); });
    } catch (const TimeoutException& e) {
        throw ForwardErrorException(CodedErrors::CommunicationTimeout(e, ActionName()));
    }
    // Silence can show up in two ways, as a time-out exception or as an empty packet. Both end in
    // the same coded error, so callers get a packet or an exception and need no null check.
    if (packet) return packet;
    const TimeoutException silent(fmt::format("The endpoint sent nothing in {} receives.", Retries));
    throw ForwardErrorException(CodedErrors::CommunicationTimeout(silent, ActionName()));
}

void AsyncIrCommandBase::FollowDebugLines(PgComms& comms, const Pelagon::PelagonPacketBuilder& request,
                                          const std::function<bool(const std::string& line)>& onLine) {
    // Checked before the send, so a run already stopped does not start the operation on the
    // device.
    ThrowIfStopped();
    comms.Session().Send(request);
    // The loop has no limit of its own: it ends when the callback answers true or when something
    // inside it throws.
    for (;;) {
        const auto packet = ReceivePacket(comms);
        // One packet may hold several parameters, handled in order. Once the callback answers
        // true, the rest of that packet is dropped.
        for (const auto& parameter : packet->Parameters) {
            if (parameter->KeyValue == PelagonCoreKey::KeyAcknowledge.Value()) {
                const Pelagon::Model::KeyAcknowledgeModel acknowledge(parameter);
                if (!acknowledge.Success()) throw ForwardErrorException(CodedErrors::ActionNotSupported());
            } else if (parameter->KeyValue == PelagonCoreKey::DebugOutput.Value()) {
                if (onLine(DebugLine(*parameter))) return;
            }
        }
    }
}

DateTime AsyncIrCommandBase::LocalNow() const { return environment_.UtcNow().ToLocalTime(); }

}  // namespace Varnok::Ostrel::Commands
