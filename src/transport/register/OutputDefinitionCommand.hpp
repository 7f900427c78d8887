#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/OutputDefinition.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Reads and writes the scaled output.
class OutputDefinitionCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x16;
    static constexpr uint8_t ReplyType = 0x06;
    static constexpr uint8_t WriteType = 0x06;

    // The channel must outlive the command.
    explicit OutputDefinitionCommand(IRawCommunications& communications,
                                     Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    Model::OutputDefinition Get();
    // Writes the whole record; the register's outcome as it sent it.
    Model::ProgramResponse Set(const Model::OutputDefinition& data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
