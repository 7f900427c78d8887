#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/MeterReading.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads and writes the forward and reverse totals.
class MeterReadingCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x11;
    static constexpr uint8_t ReplyType = 0x01;
    static constexpr uint8_t WriteType = 0x01;

    // The channel must outlive the command.
    explicit MeterReadingCommand(IRawCommunications& communications,
                                 Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    Model::MeterReading Get();
    // Writes the whole record; the register's outcome as it sent it.
    Model::ProgramResponse Set(const Model::MeterReading& data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
