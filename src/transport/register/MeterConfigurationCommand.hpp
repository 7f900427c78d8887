#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/MeterConfiguration.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads and writes the counting and display set-up.
class MeterConfigurationCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x13;
    static constexpr uint8_t ReplyType = 0x03;
    static constexpr uint8_t WriteType = 0x03;

    // The channel must outlive the command.
    explicit MeterConfigurationCommand(IRawCommunications& communications,
                                       Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    Model::MeterConfiguration Get();
    // Writes the whole record; the register's outcome as it sent it.
    Model::ProgramResponse Set(const Model::MeterConfiguration& data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
