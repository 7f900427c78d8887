#pragma once
// The error hierarchy of the whole system. Each kind of failure is its own
// class so that callers can tell them apart; the time-out error in particular
// must stay distinguishable from every other kind, since only it is retried.
#include <exception>
#include <string>

namespace Varnok {

// The general error: a message and nothing else.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message, std::string paramName = {});
    const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName, std::string message = "Value cannot be null.");
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(
        std::string paramName, std::string message = "Specified argument was out of the range of valid values.");
};

class KeyNotFoundException : public Exception {
public:
    explicit KeyNotFoundException(std::string message = "The given key was not present in the dictionary.");
};

class FormatException : public Exception {
public:
    explicit FormatException(std::string message = "Input string was not in a correct format.");
};

class InvalidOperationException : public Exception {
public:
    explicit InvalidOperationException(
        std::string message = "Operation is not valid due to the current state of the object.");
};

class ObjectDisposedException : public InvalidOperationException {
public:
    explicit ObjectDisposedException(std::string objectName);
};

class InvalidCastException : public Exception {
public:
    explicit InvalidCastException(std::string message = "Specified cast is not valid.");
};

class IOException : public Exception {
public:
    explicit IOException(std::string message = "I/O error occurred.");
};

class EndOfStreamException : public IOException {
public:
    explicit EndOfStreamException(std::string message = "Unable to read beyond the end of the stream.");
};

// Deliberately not derived from IOException: a time-out is its own kind.
class TimeoutException : public Exception {
public:
    explicit TimeoutException(std::string message = "The operation has timed out.");
};

// A wait given up because its caller asked to stop; never a try to repeat.
class OperationCanceledException : public Exception {
public:
    explicit OperationCanceledException(std::string message = "The operation was canceled.");
};

// A reply that arrived but is no frame of its family (a wrong start byte, a
// length that cannot be, a checksum or CRC mismatch, a stream that stopped
// half-way), in the protocol's own text. Its own type, so a wake-up can tell
// "the device is not this family" from a failure of the port or the program.
class ReplyException : public Exception {
public:
    explicit ReplyException(std::string message);
};

class NotSupportedException : public Exception {
public:
    explicit NotSupportedException(std::string message = "Specified method is not supported.");
};

// The array-index error: an index outside an array.
class IndexOutOfRangeException : public Exception {
public:
    explicit IndexOutOfRangeException(std::string message = "Index was outside the bounds of the array.");
};

}  // namespace Varnok
