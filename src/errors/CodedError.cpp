#include "errors/CodedError.hpp"

namespace Varnok::Ostrel::Model {

CodedError::CodedError() : Severity("Error") {}

CodedError::CodedError(const std::exception& exception) : CodedError() { SetException(exception); }

CodedError& CodedError::SetException(const std::exception& exception) {
    // what() may be null in a carelessly written exception class.
    const char* message = exception.what();
    ExceptionMessage = message != nullptr ? std::optional<std::string>(message) : std::nullopt;
    StackTrace.reset();
    Source.reset();
    Data.reset();
    return *this;
}

}  // namespace Varnok::Ostrel::Model
