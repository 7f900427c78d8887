#pragma once
// The device read: identity, displayed parameters and the actions the screen
// may offer for the device in front of the head.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrReadCommand : public IrCommand<ViewModel::ReadResponse> {
public:
    // A device clock this far off (either way) offers the clock sync.
    static constexpr int64_t ClockSyncMinutes = 15;

    explicit IrReadCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // A Teskar endpoint is forced to read its meter first. The parameter
    // mappers are looked up next; none registered: "DI-135".
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::ReadResponse& response) override;
    void ProcessZelDevice(const ChannelPtr& channel,
                          const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                          ViewModel::ReadResponse& response) override;
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::ReadResponse& response) override;
    void ProcessDrissellcdDevice(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                                 ViewModel::ReadResponse& response) override;

    void ReadZelTeskar(const ChannelPtr& channel,
                       const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                       ViewModel::ReadResponse& response);
    void ReadZelValve(const ChannelPtr& channel,
                      const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                      ViewModel::ReadResponse& response);
};

}  // namespace Varnok::Ostrel::Commands
