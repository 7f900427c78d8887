/*
 * Sets a Zel endpoint's clock to the environment's UTC time, or exchanges an empty packet with a
 * Pelagon device. The Zel body makes one attempt and turns a bad result into a coded error, while
 * the Pelagon body goes through the shared retry.
 */
#include "commands/base/IrCommandTemplate.hpp"

#include "commands/base/Retry.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Varnok::Communication::Teskar::SetResponse;

// Both clock failures share the action and severity; only code and message differ.
Ostrel::Model::CodedError ClockError(const char* code, const char* message) {
    Ostrel::Model::CodedError error;
    error.Code = code;
    error.Message = message;
    error.Action = "SetClock";
    error.Severity = "Error";
    return error;
}

}  // namespace

void IrCommandTemplate::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                         ViewModel::SetClockResponse&) {
    // Other firmware is refused before its clock is touched.
    if (!firmwareVersion.IsTeskarZel()) ThrowActionNotSupported();
    const auto result = zel.Zel().SetCurrentTime(Environment().UtcNow());
    if (result == SetResponse::Ok) return;
    if (result == SetResponse::ChecksumError)
        throw Domain::Communication::ForwardErrorException(ClockError("DI-132", "Communication error"));
    // Only 0 says the clock was set: any other answer is a failure.
    throw Domain::Communication::ForwardErrorException(ClockError("DI-131", "The 'Clock Sync' command failed"));
}

void IrCommandTemplate::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t, ViewModel::SetClockResponse&) {
    const Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    // Each try may fail; only the count of tries bounds the body.
    Retry(Failures::All, [&] {
        // The same packet goes out on each try. No reply, or one other than OK, yields false,
        // which the retry takes as no result and follows with another try.
        session.Send(packet);
        const auto reply = session.Receive();
        return reply && reply->ResponseCode == Pelagon::PelagonResponseCode::OK;
    });
}

}  // namespace Varnok::Ostrel::Commands
