/*
 * Turns the outcome of a register write into text.
 */
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::Model {

std::string ToString(ProgramResponse value) {
    switch (value) {
        case ProgramResponse::Success: return "Success";
        case ProgramResponse::ChecksumFailure: return "ChecksumFailure";
        case ProgramResponse::CommandLocked: return "CommandLocked";
    }
    // Reached by values without a case, because the enum can carry any 32-bit number; 7, for
    // example, gives "7".
    return std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace Varnok::Communication::LCDRegister::Model
