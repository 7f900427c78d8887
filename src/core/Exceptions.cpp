/*
 * Builds the error objects by passing each message up the constructor chain to the base, which
 * stores the text that what() returns. Strings are taken by value and moved at each step, so a
 * temporary is not copied on the way. Only the argument errors keep a second string, the parameter
 * name, which is not added to the message.
 */
#include "core/Exceptions.hpp"

#include <utility>

namespace Varnok {

Exception::Exception(std::string message) : message_(std::move(message)) {}

ArgumentException::ArgumentException(std::string message, std::string paramName)
    : Exception(std::move(message)), paramName_(std::move(paramName)) {}

// The name comes first here but second in the base, so the two swap places; a lone string is the
// name.
ArgumentNullException::ArgumentNullException(std::string paramName, std::string message)
    : ArgumentException(std::move(message), std::move(paramName)) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName, std::string message)
    : ArgumentException(std::move(message), std::move(paramName)) {}

KeyNotFoundException::KeyNotFoundException(std::string message) : Exception(std::move(message)) {}
FormatException::FormatException(std::string message) : Exception(std::move(message)) {}
InvalidOperationException::InvalidOperationException(std::string message) : Exception(std::move(message)) {}

// The name "Cache" gives "Cannot access a disposed object. Object name: 'Cache'."
ObjectDisposedException::ObjectDisposedException(std::string objectName)
    : InvalidOperationException("Cannot access a disposed object. Object name: '" + objectName + "'.") {}

InvalidCastException::InvalidCastException(std::string message) : Exception(std::move(message)) {}
IOException::IOException(std::string message) : Exception(std::move(message)) {}
EndOfStreamException::EndOfStreamException(std::string message) : IOException(std::move(message)) {}
TimeoutException::TimeoutException(std::string message) : Exception(std::move(message)) {}
OperationCanceledException::OperationCanceledException(std::string message) : Exception(std::move(message)) {}
ReplyException::ReplyException(std::string message) : Exception(std::move(message)) {}
NotSupportedException::NotSupportedException(std::string message) : Exception(std::move(message)) {}
IndexOutOfRangeException::IndexOutOfRangeException(std::string message) : Exception(std::move(message)) {}

}  // namespace Varnok
