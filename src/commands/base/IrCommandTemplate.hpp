#pragma once
// The smallest whole command, the one a new command starts from: a Zel
// endpoint's clock set to now, and an empty packet a newer-platform device
// acknowledges. No module runs it.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrCommandTemplate : public IrCommand<ViewModel::SetClockResponse> {
public:
    explicit IrCommandTemplate(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // Only a Zel-speaking firmware; its set result 0 is success, 0xFE "DI-132",
    // any other "DI-131".
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::SetClockResponse& response) override;
    // Up to Retries tries, until the device answers OK; no try's failure ends it.
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::SetClockResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
