/*
 * Writes the current UTC time to a device over one of two protocols. The Pelagon path sends the
 * time as a count of seconds and leaves retries and acceptance to the shared sending loop. The Zel
 * path hands over the time itself and judges the single result it gets back. Both refuse an
 * unsuitable device before sending anything.
 */
#include "commands/settings/IrClockSync.hpp"

#include <memory>

#include "commands/settings/RefusalLoop.hpp"
#include "core/DateTimeExtensions.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Varnok::Communication::Teskar::SetResponse;

// Gives both Zel failures the same action name, so they differ in code and message alone.
Model::CodedError ClockError(const char* code, const char* message) {
    Model::CodedError error;
    error.Code = code;
    error.Message = message;
    error.Action = "SetClock";
    return error;
}

}  // namespace

void IrClockSync::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                       ViewModel::SetClockResponse&) {
    if (!Pelagon::Model::ProductCodeModel(productCode).IsTeskar()) ThrowActionNotSupported();
    // The device receives an unsigned 32-bit count of seconds since the shared start date: ten
    // minutes after that date is sent as 600.
    const uint32_t time =
        DateTimeExtensions::CalculateSecondsDifference(Environment().UtcNow(), DateTimeExtensions::StartDateTime());
    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    packet.Parameters.Add(Pelagon::PelagonCoreKey::CalendarTime, time);
    SendUntilAccepted(session, packet, "Clock Sync");
}

void IrClockSync::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                   ViewModel::SetClockResponse& response) {
    if (!firmwareVersion.IsTeskarZel()) ThrowActionNotSupported();
    const auto result = zel.Zel().SetCurrentTime(Environment().UtcNow());
    if (result == SetResponse::Ok) {
        response.Status = ViewModel::ResponseStatus::Success;
        // Clears the error together with setting success, so the response cannot carry both.
        response.Error.reset();
        return;
    }
    if (result == SetResponse::ChecksumError)
        throw Domain::Communication::ForwardErrorException(ClockError("DI-132", "Communication error"));
    // A code the endpoint should never send is no success either.
    throw Domain::Communication::ForwardErrorException(ClockError("DI-131", "The 'Clock Sync' command failed"));
}

}  // namespace Varnok::Ostrel::Commands
