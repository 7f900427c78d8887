/*
 * Repeats one packet until a reply acknowledges it, and turns running out of tries into a coded
 * error that carries the caller's action text.
 */
#include "commands/settings/RefusalLoop.hpp"

#include "commands/base/Retry.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Commands {

void SendUntilAccepted(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& packet,
                       const std::string& action) {
    const bool accepted = Retry(Failures::Retryable, [&] {
        session.Send(packet);
        const auto reply = session.Receive();
        // Silence and a refusal both give false, so either one leads to the whole packet being
        // sent again.
        return reply && reply->IsAcknowledge();
    });
    if (accepted) return;
    Model::CodedError error;
    error.Code = "DI-126";
    error.Message = "Please make sure that the IR Programming Cable is properly aligned.";
    error.Action = action;
    throw Domain::Communication::ForwardErrorException(error);
}

}  // namespace Varnok::Ostrel::Commands
