#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/MagneticTamperSet.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads and writes the magnetic tamper limits.
class MagneticTamperSetCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x17;
    static constexpr uint8_t ReplyType = 0x07;
    static constexpr uint8_t WriteType = 0x07;

    // The channel must outlive the command.
    explicit MagneticTamperSetCommand(IRawCommunications& communications,
                                      Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    Model::MagneticTamperSet Get();
    // Writes the whole record; the register's outcome as it sent it.
    Model::ProgramResponse Set(const Model::MagneticTamperSet& data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
