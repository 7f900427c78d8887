#pragma once
#include <cstdint>
#include <string>

namespace Varnok::Communication::LCDRegister::Model {

// The register's verdict on a write. Any other value the register sends is
// passed on unchanged.
enum class ProgramResponse : std::int32_t {
    Success = 6,
    ChecksumFailure = 98,
    CommandLocked = 10,
};

// The member name, or the decimal number for a value that is none of them.
std::string ToString(ProgramResponse value);

}  // namespace Varnok::Communication::LCDRegister::Model
