#pragma once
// A message with a severity: the transceiver and cellular code collect these
// in a list rather than throwing.
#include <cstdint>
#include <string>

#include "core/EnumNames.hpp"

namespace Varnok {

VARNOK_ENUM(ErrorType, std::int32_t,
    GenericError = 0,
    Warning = 1,
    Information = 2,
    None = 3);

class Error {
public:
    Error(ErrorType type, std::string message);

    ErrorType Type() const { return type_; }
    const std::string& Message() const { return message_; }

private:
    ErrorType type_;
    std::string message_;
};

}  // namespace Varnok
