#pragma once
// Makes an endpoint read its meter now, so the next read shows the current
// register value. Only endpoints with an encoder can be forced.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "commands/base/IrCommand.hpp"
#include "platform/model/PelagonData.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrForceReadCommand : public IrCommand<ViewModel::ReadResponse> {
public:
    static constexpr Services::Milliseconds PelagonSettle{2000};
    static constexpr Services::Milliseconds ZelSinglePause{5000};
    static constexpr Services::Milliseconds ZelDualPause{10000};

    explicit IrForceReadCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

    // The newer platform's force-read exchange: the current-meter-reading
    // models received, in order, once a reply has brought an acknowledgement
    // and a reading. No reply at all is an error.
    static std::vector<std::shared_ptr<Pelagon::Model::PelagonData>> PelagonForceRead(
        Pelagon::IPacketSession& session, Services::IClock& clock = Services::SystemClock::Instance());

protected:
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::ReadResponse& response) override;
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::ReadResponse& response) override;
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::ReadResponse& response) override;

private:
    // The meter mode byte; none when the reply does not carry it.
    static std::optional<uint8_t> GetMeterMode(Pelagon::IPacketSession& session);
};

}  // namespace Varnok::Ostrel::Commands
