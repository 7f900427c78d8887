#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/ManufacturingInformation.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads and writes the register's identity.
class ManufacturingInformationCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x12;
    static constexpr uint8_t ReplyType = 0x02;
    static constexpr uint8_t WriteType = 0x02;

    // The channel must outlive the command.
    explicit ManufacturingInformationCommand(IRawCommunications& communications,
                                             Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    Model::ManufacturingInformation Get();
    // Writes the whole record; the register's outcome as it sent it.
    Model::ProgramResponse Set(const Model::ManufacturingInformation& data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
