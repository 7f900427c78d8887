/*
 * Builds an exception around a coded error, which stays available in Error, and optionally keeps
 * the exception that caused it.
 */
#include "errors/ForwardErrorException.hpp"

#include <utility>

namespace Varnok::Ostrel::Domain::Communication {

const char* ForwardErrorException::DefaultMessage() {
    return "Exception of type 'Varnok.Ostrel.Domain.Communication.ForwardErrorException' was thrown.";
}

ForwardErrorException::ForwardErrorException(Ostrel::Model::CodedError error)
    : Varnok::Exception(DefaultMessage()), Error(std::move(error)) {}

// The base class is initialised before the members, so the message is copied out of error before
// error is moved into Error.
ForwardErrorException::ForwardErrorException(Ostrel::Model::CodedError error, std::exception_ptr innerException)
    : Varnok::Exception(error.Message.value_or(DefaultMessage())),
      Error(std::move(error)),
      innerException_(std::move(innerException)) {}

}  // namespace Varnok::Ostrel::Domain::Communication
