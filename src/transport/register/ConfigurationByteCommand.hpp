#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/LCDCommand.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// The register's single configuration byte. Not offered by the facade.
class ConfigurationByteCommand : private LCDCommand {
public:
    static constexpr uint8_t ReadType = 0x14;
    static constexpr uint8_t ReplyType = 0x04;
    static constexpr uint8_t WriteType = 0x04;

    // The channel must outlive the command.
    explicit ConfigurationByteCommand(IRawCommunications& communications,
                                      Services::IClock& clock = Services::SystemClock::Instance())
        : LCDCommand(communications, clock) {}

    uint8_t Get();
    Model::ProgramResponse Set(uint8_t data);
};

}  // namespace Varnok::Communication::LCDRegister::IR
