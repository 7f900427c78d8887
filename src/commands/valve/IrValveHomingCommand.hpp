#pragma once
// Re-homes a remote shut-off valve: drives it to its reference position,
// fully open. The newer platform's order carries the site's re-home code.
#include <cstdint>
#include <string_view>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrValveHomingCommand : public IrCommand<ViewModel::ValveActionResponse> {
public:
    static constexpr uint8_t FullOpen = 100;
    // Eight hexadecimal digits; no value is shipped.
    static constexpr std::string_view RehomeCodeSetting = "VNK.IrValveHomingCommand.RehomeCode";

    explicit IrValveHomingCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // A site without its re-home code fails naming the setting before anything is sent.
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::ValveActionResponse& response) override;
    // Polls for up to a minute or until a cancel; success unless the valve
    // reports a movement error, a cancel came before it stood open, or no
    // poll was answered at all (then the last poll's failure, as a silent
    // valve's).
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::ValveActionResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
