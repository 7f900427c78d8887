/*
 * Moves a valve to one of three positions and returns only once the valve has been seen there.
 * Both paths read the valve first, because the percentage to ask for can depend on its status
 * word, and they refuse a move to the place it already has. The newer platform leaves the order
 * and the polling to the shared deferred exchange, while the Zel path sends one request and polls
 * the position itself.
 */
#include "commands/valve/IrValveMovementCommand.hpp"

#include <memory>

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
using Models::Valve;

constexpr uint16_t PartialWideBit = 0x2000;

}  // namespace

uint8_t IrValveMovementCommand::GetNewPosition(uint16_t statusWord) const {
    switch (NewPosition) {
        case Valve::Positions::Restricted: return 0;
        // A status word of 0x2400 has the bit and gives 18; 0x0400 lacks it and gives 11.
        case Valve::Positions::Partial: return (statusWord & PartialWideBit) != 0 ? 18 : 11;
        default: return 100;
    }
}

void IrValveMovementCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t,
                                                  ViewModel::ValveActionResponse&) {
    const auto status = PelagonValve::GetCurrentPelagonValveStatus(session, false, Clock());
    // This status word is the host status shifted up a byte, so the partial width comes from bit
    // 0x20 of the host status.
    const uint8_t target = GetNewPosition(status.valveStatus);
    // The match is exact: a valve at 12 is still ordered to 11.
    if (status.currentPosition == target)
        throw ForwardErrorException(PelagonValve::ValveError("DI-124", "The valve is at the requested position."));

    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    packet.Parameters.AddSubKey(Pelagon::PelagonExtendedKey::ValveHostCommand.Value(),
                                [target](Pelagon::PelagonSubKeyValueBuilder& s) {
                                    s.Add(Pelagon::PelagonCoreKey::ValvePositionPercentage, target);
                                });
    PelagonValve::RunDeferredCommand(session, packet, target,
                                     {PelagonValve::ValveError("DI-128", "No response to the command."),
                                      PelagonValve::ValveError("DI-122", "Invalid response to the command.")},
                                     PelagonValve::Limits([this] { return cancel(); }, Environment()), Clock());
}

void IrValveMovementCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                              ViewModel::ValveActionResponse&) {
    ZelValve::RequireValve(firmwareVersion);
    auto& clock = Clock();
    uint8_t position = ZelValve::GetPosition(zel, clock);
    const uint8_t target = GetNewPosition(ZelValve::GetStatusWord(zel, clock));
    if (position == target)
        throw ForwardErrorException(PelagonValve::ValveError(
            "DI-112", ("The valve is already at a position state of: " + Valve::HumanizePosition(target))));

    const uint8_t result = ZelValve::GetResult(zel, ZelValve::Move, target, clock);
    // Failed is tested here because JudgeRefusal lets it through. A code that neither check knows
    // goes on to the polls, where the position alone decides the outcome.
    if (result == ZelValve::Failed) throw ForwardErrorException(Model::CodedErrors::ValveMovementFailed());
    ZelValve::JudgeRefusal(result);

    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    const std::function<bool()> cancelled = [this] { return cancel(); };
    // Position differs from the target on entry, as equality has already thrown, so at least one
    // poll follows unless a cancel is pending.
    while (position != target && stopwatch.Elapsed() < ZelValve::PollLimit && !cancelled()) {
        clock.Sleep(ZelValve::PollPause);
        try {
            // The returned failure is dropped on purpose: position keeps its last value and the
            // next poll tries again. A valve that stays silent therefore ends as a movement
            // failure below.
            TryRetryable([&] { position = ZelValve::GetPosition(zel, clock, cancelled); });
        } catch (const OperationCanceledException&) {
            // The interrupted read assigned nothing, so position still differs from the target and
            // the check below reports the failure.
            break;
        }
    }
    if (position != target) throw ForwardErrorException(Model::CodedErrors::ValveMovementFailed());
}

}  // namespace Varnok::Ostrel::Commands
