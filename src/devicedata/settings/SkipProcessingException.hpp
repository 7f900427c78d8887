#pragma once
// Offered to callers that process device messages, to say that a message is
// to be skipped; the library itself never raises it.
#include <span>
#include <string>
#include <string_view>

#include "core/Exceptions.hpp"
#include "core/text/CompositeFormat.hpp"

namespace Varnok::Devices {

class SkipProcessingException : public Exception {
public:
    explicit SkipProcessingException(std::string message) : Exception(std::move(message)) {}
    // `format`'s numbered placeholders filled from `args`.
    SkipProcessingException(std::string_view format, std::span<const FormatArg> args)
        : Exception(Text::FormatComposite(format, args)) {}
};

}  // namespace Varnok::Devices
