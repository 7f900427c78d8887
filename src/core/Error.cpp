/*
 * Stores a severity with its message, moving the text into place.
 */
#include "core/Error.hpp"

#include <utility>

namespace Varnok {

Error::Error(ErrorType type, std::string message) : type_(type), message_(std::move(message)) {}

}  // namespace Varnok
