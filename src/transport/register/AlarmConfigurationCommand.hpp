#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/AlarmConfiguration.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads and writes the alarm thresholds and flags.
class AlarmConfigurationCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x15;
    static constexpr uint8_t ReplyType = 0x05;
    static constexpr uint8_t WriteType = 0x05;

    // The channel must outlive the command.
    explicit AlarmConfigurationCommand(IRawCommunications& communications,
                                       Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    Model::AlarmConfiguration Get();
    // Writes the whole record; the register's outcome as it sent it.
    Model::ProgramResponse Set(const Model::AlarmConfiguration& data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
