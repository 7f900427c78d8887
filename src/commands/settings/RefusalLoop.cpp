#include "commands/settings/RefusalLoop.hpp"

#include "commands/base/IrCommand.hpp"
#include "commands/valve/RetryableFailure.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Commands {

void SendUntilAccepted(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& packet,
                       const std::string& action) {
    for (int32_t attempt = 0; attempt < IrCommand<ViewModel::ReactResponse>::Retries; ++attempt) {
        try {
            session.Send(packet);
            const auto reply = session.Receive();
            if (reply && reply->IsAcknowledge()) return;
        } catch (...) {
            RethrowUnlessRetryable(std::current_exception());
        }
    }
    Model::CodedError error;
    error.Code = "DI-126";
    error.Message = "Please make sure that the IR Programming Cable is properly aligned.";
    error.Action = action;
    throw Domain::Communication::ForwardErrorException(error);
}

}  // namespace Varnok::Ostrel::Commands
