/*
 * Reads the status of a valve behind a newer-platform device and runs the exchange that moves it.
 * A command goes out until something answers, the device's own wait is honoured, and then forced
 * status reads repeat until the position matches. Those polls go through a session wrapper that
 * watches the cancel flag, so the status reader itself needs no knowledge of cancelling. The
 * status reader gathers nested and top-level entries into one list and insists on exactly one of
 * each entry it uses.
 */
#include "commands/valve/PelagonValve.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "commands/base/CommandDeadline.hpp"
#include "commands/base/IrCommand.hpp"
#include "commands/base/Retry.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "core/Exceptions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands::PelagonValve {

namespace {

using Domain::Communication::ForwardErrorException;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::PelagonParameter;

// The one entry of that key among the status entries.
const PelagonParameter& Single(const std::vector<std::shared_ptr<PelagonParameter>>& entries, uint16_t key) {
    const PelagonParameter* found = nullptr;
    for (const auto& entry : entries) {
        if (entry->KeyValue != key) continue;
        // The scan goes on past the first match so that a doubled entry is refused instead of the
        // first one winning.
        if (found != nullptr)
            throw FormatException(fmt::format("The valve status holds entry 0x{:04X} more than once.", key));
        found = entry.get();
    }
    // An entry that is present but carries no data counts as missing.
    if (found == nullptr || !found->HasData())
        throw FormatException(fmt::format("The valve status holds no entry 0x{:04X}.", key));
    // Rewound so that the caller reads from the first byte, wherever an earlier read left the
    // stream. The reference returned is good only while the list's shared pointers keep the entry
    // alive.
    found->Data->SeekToBeginning();
    return *found;
}

// The session as a poll uses it: every receive, and the sync search inside
// it, gives up once a cancel is seen.
class UntilCancelled final : public Varnok::Pelagon::IPacketSession {
public:
    // Both arguments are kept by reference, so the wrapper must not outlive the session or the
    // cancel function it was given.
    UntilCancelled(IPacketSession& session, const std::function<bool()>& cancelled)
        : session_(session), cancelled_(cancelled) {}

    void Send(const Varnok::Pelagon::PelagonPacketBuilder& packet) override {
        // Checked before sending, so that a cancelled poll puts no further packet on the line.
        if (cancelled_()) throw OperationCanceledException();
        session_.Send(packet);
    }
    std::shared_ptr<Varnok::Pelagon::PelagonPacket> Receive() override {
        // Replaces the plain receive, so code that knows only the session interface, such as the
        // forced read, can be interrupted as well.
        return session_.ReceiveUntilCancelled(cancelled_);
    }
    Varnok::Pelagon::PacketToken AddPacketReceived(Varnok::Pelagon::PacketReceivedHandler handler) override {
        return session_.AddPacketReceived(std::move(handler));
    }
    void RemovePacketReceived(Varnok::Pelagon::PacketToken token) override { session_.RemovePacketReceived(token); }
    // The command's session is not the poll's to close.
    void Dispose() override {}

private:
    IPacketSession& session_;
    const std::function<bool()>& cancelled_;
};

// Sleeps in slices of a poll's pause; false once a cancel is seen.
bool SleepUnlessCancelled(Services::IClock& clock, Services::Milliseconds duration,
                          const std::function<bool()>& cancelled) {
    // A wait of 27048 ms becomes 27 slices of 1000 ms and one of 48 ms, with the cancel flag read
    // before each.
    while (duration > Services::Milliseconds::zero()) {
        if (cancelled()) return false;
        const auto slice = std::min(duration, PollPause);
        clock.Sleep(slice);
        duration -= slice;
    }
    // Catches a cancel that arrived during the last slice, and is the only check when the duration
    // is zero.
    return !cancelled();
}

}  // namespace

Model::CodedError ValveError(std::string code, std::string message) {
    Model::CodedError error;
    error.Code = std::move(code);
    error.Message = std::move(message);
    error.Action = "Valve Movement";
    return error;
}

ExchangeLimits Limits(std::function<bool()> cancelled, const CommandEnvironment& environment) {
    return {std::move(cancelled), std::chrono::seconds(CommandDeadline::Seconds(environment))};
}

Models::ValveStatus GetCurrentPelagonValveStatus(Varnok::Pelagon::IPacketSession& session, bool forceRead,
                                                 Services::IClock& clock) {
    // Runs outside the retry below, so repeated status requests do not repeat the refresh.
    if (forceRead) IrForceReadCommand::PelagonForceRead(session, clock);
    Varnok::Pelagon::PelagonPacketBuilder request(std::make_shared<Varnok::Pelagon::CRC32IntegrityStrategy>());
    request.Parameters.Add(PelagonExtendedKey::ValveReportedParameters);
    request.Parameters.Add(PelagonExtendedKey::ValveHostStatus);

    // A try that completes ends the retry, a reply or none.
    const auto reply = Retry(Failures::Retryable, [&] {
                           session.Send(request);
                           return std::optional(session.Receive());
                       }).value_or(nullptr);
    // Null stands for two outcomes, a receive that brought nothing and tries used up by failures,
    // because value_or folds the empty result into the same null.
    if (!reply)
        throw ForwardErrorException(
            ValveError("DI-126", "Please make sure that the IR Programming Cable is properly aligned."));

    const std::shared_ptr<PelagonParameter>* reported = nullptr;
    for (const auto& parameter : reply->Parameters) {
        if (parameter->KeyValue == PelagonExtendedKey::ValveReportedParameters.Value()) {
            reported = &parameter;
            break;
        }
    }
    if (reported == nullptr || !(*reported)->HasData()) ThrowActionNotSupported();

    (*reported)->Data->SeekToBeginning();
    const auto subKeys = (*reported)->ExtractSubKeys();
    std::vector<std::shared_ptr<PelagonParameter>> entries(subKeys.begin(), subKeys.end());
    // Entries beside the reported parameters join those nested in them, so a lookup need not know
    // the level, and a key present on both levels is caught as doubled. The container itself is
    // left out.
    for (const auto& parameter : reply->Parameters)
        if (parameter != *reported) entries.push_back(parameter);

    Models::ValveStatus status;
    status.currentPosition = Single(entries, PelagonCoreKey::ValvePositionPercentage.Value()).Data->ReadByte();
    auto& diagnostics = *Single(entries, PelagonCoreKey::ValveDiagnostics.Value()).Data;
    // Read only to step over the first four bytes; the stroke count is in the two that follow.
    diagnostics.ReadUInt32();
    status.strokeCount = diagnostics.ReadUInt16();
    status.customStatus = Single(entries, PelagonCoreKey::CustomStatus.Value()).Data->ReadUInt16();
    const uint16_t host = Single(entries, PelagonExtendedKey::ValveHostStatus.Value()).Data->ReadUInt16();
    // Only the low byte of the host status survives: 0x0020 becomes 0x2000, and 0x1234 becomes
    // 0x3400. The partial-position choice tests its bit in this shifted form.
    status.valveStatus = static_cast<uint16_t>(host << 8);
    return status;
}

void RunDeferredCommand(Varnok::Pelagon::IPacketSession& session, const Varnok::Pelagon::PelagonPacketBuilder& packet,
                        uint8_t expected, const ExchangeErrors& errors, const ExchangeLimits& limits,
                        Services::IClock& clock) {
    // Only silence, returned as an empty result, leads to the order being sent again. A thrown
    // failure, including a reply without the acknowledgement, ends the exchange.
    const auto deferred = Retry(Failures::Leave, [&]() -> std::optional<Varnok::Pelagon::DeferredKeyAcknowledge> {
        session.Send(packet);
        const auto reply = session.Receive();
        if (!reply) {
            clock.Sleep(RetryPause);
            return std::nullopt;
        }
        auto acknowledge = reply->Parameters.GetDeferredKeyAcknowledge(PelagonExtendedKey::ValveHostCommand.Value());
        if (!acknowledge) {
            clock.Sleep(RetryPause);
            throw ForwardErrorException(errors.InvalidResponse);
        }
        return acknowledge;
    });
    if (!deferred) throw ForwardErrorException(errors.NoResponse);

    // The valve has its order by now; a wait past the limit would only hold the port.
    const auto wait = Services::Milliseconds(int64_t{deferred->MinWait} * 1024) + BaseWait;
    // With a MinWait of 2 the wait is 2 * 1024 + 25000 = 27048 ms, which a limit of 27 seconds
    // refuses and one of 28 seconds allows. The test comes before any sleeping.
    if (wait > limits.LongestWait)
        throw ForwardErrorException(ValveError(
            "DI-108", fmt::format("The valve asks for a wait of {} ms, longer than the {} ms a command may take ({}).",
                                  wait.count(), limits.LongestWait.count(), CommandDeadline::Setting)));
    // A cancel here ends the waiting but does not recall the order already sent.
    if (!SleepUnlessCancelled(clock, wait, limits.Cancelled))
        throw ForwardErrorException(Model::CodedErrors::ValveMovementFailed());
    // Started after the device's wait, so the ten seconds cover the polls alone. The limit is
    // tested between polls, which means a slow last poll can run past it.
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    UntilCancelled polled(session, limits.Cancelled);
    bool arrived = false;
    do {
        if (!SleepUnlessCancelled(clock, PollPause, limits.Cancelled)) break;
        try {
            // The forced read makes the device refresh its values, so the comparison is not made
            // with a position from before the move. Only a cancel is caught: a coded error or a
            // malformed status ends the command.
            arrived = GetCurrentPelagonValveStatus(polled, true, clock).currentPosition == expected;
        } catch (const OperationCanceledException&) {
            // The interrupted read left arrived false, so this ends in the movement failure below.
            break;
        }
    } while (!arrived && stopwatch.Elapsed() < PollLimit);
    if (!arrived) throw ForwardErrorException(Model::CodedErrors::ValveMovementFailed());
    // Slept in full whatever the cancel flag says, as the move has already succeeded.
    clock.Sleep(SettleAfterArrival);
}

}  // namespace Varnok::Ostrel::Commands::PelagonValve
