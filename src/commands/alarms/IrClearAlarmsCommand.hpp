#pragma once
// Clears the alarms the technician left ticked, after checking that the
// device still shows exactly the alarms listed: nothing is written unless
// every check passed.
#include <cstdint>
#include <optional>
#include <string>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrClearAlarmsCommand : public IrCommand<ViewModel::IrCommandResponse> {
public:
    explicit IrClearAlarmsCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}
    IrClearAlarmsCommand(ComsFactory comsFactory, std::string json, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)), _json(std::move(json)) {}

protected:
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::IrCommandResponse& response) override;
    // {"Drissellcd": {"AlarmConfiguration": {"clearAlarms": 0..255}}}: the new
    // alarm flags byte, the rest of the record written back as read.
    void ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::IrCommandResponse& response) override;

private:
    std::optional<std::string> _json;
};

}  // namespace Varnok::Ostrel::Commands
