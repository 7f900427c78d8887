/*
 * Declares a command that can only read: it offers no write, and it inherits privately, so callers
 * cannot reach the block functions of LCDCommand through it.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/ProgramResponse.hpp"
#include "transport/register/SensorLevels.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads the raw sensor readings.
class SensorLevelCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x18;
    static constexpr uint8_t ReplyType = 0x08;

    // The channel must outlive the command.
    explicit SensorLevelCommand(IRawCommunications& communications,
                                Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    // Each call makes a new exchange with the register; no reading is kept between calls.
    Model::SensorLevels Get();
};

}  // namespace Varnok::Communication::LCDRegister::IR
