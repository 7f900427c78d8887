/*
 * Runs housekeeping and endpoint requests over a link the caller supplies, and keeps no state of
 * its own. Where the request classes may answer null, these functions throw, so their callers need
 * no check for a missing reply. Both queue clears share one helper and differ only in the frame
 * they send.
 */
#include "commands/radio/XcvrExtensions.hpp"

#include "core/Exceptions.hpp"
#include "endpoint/radio/RadioCommands.hpp"

namespace Varnok::Ostrel::Commands::XcvrExtensions {

namespace RF = Varnok::Communication::Teskar::Zel::RF;
using Varnok::Communication::Teskar::ITransceiverProtocol;

namespace {
// Sends one frame and accepts only an acknowledgement. A null reply and a reply of another kind
// both fail the cast, so both end as TimeoutException.
std::shared_ptr<RF::TransceiverAcknowledgeReceivedPacket> Clear(ITransceiverProtocol& xcvrProtocol,
                                                                std::span<const uint8_t> frame) {
    auto reply = xcvrProtocol.SendCommand(frame, 0xFE);
    auto ack = std::dynamic_pointer_cast<RF::TransceiverAcknowledgeReceivedPacket>(reply);
    if (!ack) throw TimeoutException();
    return ack;
}
}  // namespace

void SetupChannel(ITransceiverProtocol& xcvrProtocol, Services::ILog* log) {
    try {
        RF::ChannelSetupCommand(xcvrProtocol).SetupChannels();
    } catch (const std::exception&) {
        if (log != nullptr) log->Debug("Retrying channel setup");
    }
    // A second set-up in every case, also after one that was acknowledged.
    RF::ChannelSetupCommand(xcvrProtocol).SetupChannels();
}

std::shared_ptr<RF::TransceiverAcknowledgeReceivedPacket> ClearSnQueue(ITransceiverProtocol& xcvrProtocol) {
    return Clear(xcvrProtocol, ClearSnQueueFrame);
}

std::shared_ptr<RF::TransceiverAcknowledgeReceivedPacket> ClearRfQueue(ITransceiverProtocol& xcvrProtocol) {
    return Clear(xcvrProtocol, ClearRfQueueFrame);
}

void ClearQueues(ITransceiverProtocol& xcvrProtocol) {
    // The acknowledgements are dropped because a failed clear shows itself as an exception.
    ClearSnQueue(xcvrProtocol);
    ClearRfQueue(xcvrProtocol);
}

Varnok::Communication::Teskar::Zel::Model::FirmwareVersion GetFirmwareVersion(ITransceiverProtocol& xcvrProtocol,
                                                                              uint32_t serialNumber) {
    // RfCommands sends this same request but hands back null when there is no reply. The version
    // is returned by value here, so a missing reply has to be thrown.
    const auto reply = RF::FirmwareVersionCommand(xcvrProtocol).GetVersion(serialNumber);
    if (!reply) throw Exception("failed to get firmware version");
    return reply->Version;
}

std::shared_ptr<Varnok::Communication::Teskar::Status> GetExtendedStatus(ITransceiverProtocol& xcvrProtocol,
                                                                         uint32_t serialNumber) {
    const auto reply = RF::ExtendedStatusCommand(xcvrProtocol).Get(serialNumber);
    // Covers a missing reply only; the status inside the reply is handed on as it came.
    if (!reply) throw Exception("failed to get extended status");
    return reply->Status;
}

}  // namespace Varnok::Ostrel::Commands::XcvrExtensions
