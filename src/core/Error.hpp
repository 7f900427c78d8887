#pragma once
// A message with a severity: the transceiver and cellular code collect these
// in a list rather than throwing.
#include <array>
#include <cstdint>
#include <string>

#include "core/EnumNames.hpp"

namespace Varnok {

enum class ErrorType : std::int32_t {
    GenericError = 0,
    Warning = 1,
    Information = 2,
    None = 3,
};

template <>
struct EnumNames<ErrorType> {
    static constexpr std::array<EnumEntry<ErrorType>, 4> Entries{{
        {ErrorType::GenericError, "GenericError"},
        {ErrorType::Warning, "Warning"},
        {ErrorType::Information, "Information"},
        {ErrorType::None, "None"},
    }};
};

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
