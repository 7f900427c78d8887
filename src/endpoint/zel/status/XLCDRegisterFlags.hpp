#pragma once
// The flag byte of an encoder register with a display: byte 2 of a 3-byte
// status, byte 9 of an extended one. Bits 3 to 5 repeat NoUsage, ReverseFlow
// and Leak of byte 0 as the register expects them.
#include "endpoint/common/StatusFields.hpp"
#include "endpoint/zel/status/XLCDStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

inline constexpr auto XLCDRegisterFlags = [] {
    using namespace StatusFields;
    using SI = StatusIndicator;
    return Fields(FlagAt(&XLCDStatus::EncoderEndOfLife, 0, 2, SI::EncoderEndOfLife),
                  FlagAt(&XLCDStatus::EncoderProgrammed, 0, 6, SI::EncoderProgramAlarm),
                  FlagAt(&XLCDStatus::EncoderRemoval, 0, 0),  //
                  FlagAt(&XLCDStatus::EncoderTemperature, 0, 1), FlagAt(&XLCDStatus::EncoderTamper, 0, 7),
                  FlagAt(&Status::NoUsage, 0, 3, NoIndicator, Access::WriteOnly),
                  FlagAt(&XLCDStatus::ReverseFlow, 0, 4, NoIndicator, Access::WriteOnly),
                  FlagAt(&XLCDStatus::Leak, 0, 5, NoIndicator, Access::WriteOnly));
}();

}  // namespace Varnok::Communication::Teskar::Zel::Model
