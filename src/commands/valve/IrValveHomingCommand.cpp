/*
 * Drives a shut-off valve to fully open over one of two protocols. On the newer platform the order
 * carries a code from the site's settings, and the shared deferred exchange does the waiting and
 * polling. On the Zel edition the order is a single request, after which position and status word
 * are polled here and judged together. Neither path touches the response: a plain return is
 * success, and failures leave as exceptions.
 */
#include "commands/valve/IrValveHomingCommand.hpp"

#include <exception>
#include <functional>
#include <memory>

#include "commands/base/ActionConfirmationCode.hpp"
#include "commands/base/Retry.hpp"
#include "commands/valve/PelagonValve.hpp"
#include "commands/valve/ZelValve.hpp"
#include "core/Exceptions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;

constexpr uint8_t RehomeSubKey = 0xD7;
constexpr uint16_t MovementErrorBit = 0x0010;

}  // namespace

void IrValveHomingCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t,
                                                ViewModel::ValveActionResponse&) {
    const uint32_t code = ActionConfirmationCode::Read(*Environment().GetSettings(), RehomeCodeSetting);
    // Only proves that the valve answers.
    PelagonValve::GetCurrentPelagonValveStatus(session, false, Clock());

    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    packet.Parameters.AddSubKey(
        Pelagon::PelagonExtendedKey::ValveHostCommand.Value(), [code](Pelagon::PelagonSubKeyValueBuilder& s) {
            s.Add(RehomeSubKey, Pelagon::ValueWriter([code](IO::StreamBase& v) { v.WriteUInt32(code); }), 4);
        });
    PelagonValve::RunDeferredCommand(session, packet, FullOpen,
                                     {PelagonValve::ValveError("DI-128", "No response to the command"),
                                      PelagonValve::ValveError("DI-133", "Invalid response to the command")},
                                     PelagonValve::Limits([this] { return cancel(); }, Environment()), Clock());
}

void IrValveHomingCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                            ViewModel::ValveActionResponse&) {
    ZelValve::RequireValve(firmwareVersion);
    auto& clock = Clock();
    // An exception from either of these reads ends the command before the order is sent. The
    // values themselves are replaced by the first complete poll.
    uint8_t position = ZelValve::GetPosition(zel, clock);
    uint16_t status = ZelValve::GetStatusWord(zel, clock);

    const uint8_t result = ZelValve::GetResult(zel, ZelValve::Rehome, std::nullopt, clock);
    // The specific refusals have to be judged first, since the next line turns whatever is not
    // Accepted into the general movement failure.
    ZelValve::JudgeRefusal(result);
    if (result != ZelValve::Accepted) throw ForwardErrorException(Model::CodedErrors::ValveMovementFailed());

    // The status word judges the re-home only once a poll has brought one:
    // a valve silent since the order is no success.
    bool answered = false;
    std::exception_ptr silence;
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    const std::function<bool()> cancelled = [this] { return cancel(); };
    // The body runs once even when the valve stood at 100 beforehand, because the status word read
    // before the order says nothing about the re-home.
    do {
        clock.Sleep(ZelValve::PollPause);
        std::exception_ptr failure;
        try {
            failure = TryRetryable([&] {
                // Held back until the status read succeeds too, so position and status come from
                // the same poll. If 100 is read but the status read fails, position keeps its old
                // value and is not paired with an older status word.
                const uint8_t polledPosition = ZelValve::GetPosition(zel, clock, cancelled);
                status = ZelValve::GetStatusWord(zel, clock, cancelled);
                position = polledPosition;
            });
        } catch (const OperationCanceledException&) {
            break;
        }
        if (failure)
            silence = std::move(failure);
        else
            answered = true;
    } while (position != FullOpen && stopwatch.Elapsed() < ZelValve::PollLimit && !cancelled());
    // A re-home cancelled before the valve stood open is no success.
    if (position != FullOpen && cancelled()) throw ForwardErrorException(Model::CodedErrors::ValveMovementFailed());
    if (!answered) std::rethrow_exception(silence);
    // Once the polls are over the bit decides, not the position: a final status of 0x0012 fails,
    // while a valve still at 60 after the full minute passes if its last status has the bit clear.
    if ((status & MovementErrorBit) != 0)
        throw ForwardErrorException(PelagonValve::ValveError("DI-116", "Movement Error"));
}

}  // namespace Varnok::Ostrel::Commands
