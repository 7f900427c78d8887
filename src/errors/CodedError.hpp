#pragma once
// The error record the front end receives for every failure that reaches the
// technician.
#include <exception>
#include <map>
#include <optional>
#include <string>

namespace Varnok::Ostrel::Model {

class CodedError {
public:
    // Every member absent except Severity, which is "Error".
    CodedError();
    // As above, then SetException(exception).
    explicit CodedError(const std::exception& exception);

    // "DI-" and three digits: how the front end and support identify the failure.
    std::optional<std::string> Code;
    // The sentence shown to the user.
    std::optional<std::string> Message;
    // The operation that failed ("Read", "Clear Alarms", ...).
    std::optional<std::string> Action;
    // Extra detail supplied by the caller.
    std::optional<std::string> Reason;
    std::optional<std::string> Severity;
    std::optional<std::string> ExceptionMessage;
    std::optional<std::string> StackTrace;
    std::optional<std::string> Source;
    // Hints for the front end (e.g. "link" -> "Settings").
    std::optional<std::map<std::string, std::string>> Data;

    // Records the causing exception's message. Our exceptions carry no stack
    // trace, source module or text-to-text data collection, so those members
    // are cleared rather than left describing an earlier cause.
    CodedError& SetException(const std::exception& exception);

    bool operator==(const CodedError&) const = default;
};

}  // namespace Varnok::Ostrel::Model
