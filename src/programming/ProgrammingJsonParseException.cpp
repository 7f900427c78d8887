/*
 * Hands the message to the base exception and keeps the element and the causing exception as
 * members.
 */
#include "programming/ProgrammingJsonParseException.hpp"

#include <utility>

namespace Varnok::Ostrel::Domain::Model::Pelagon {

ProgrammingJsonParseException::ProgrammingJsonParseException(std::string message) : Exception(std::move(message)) {}

// Leaves data_ default-constructed, which is a JSON null.
ProgrammingJsonParseException::ProgrammingJsonParseException(std::string message, std::exception_ptr inner)
    : Exception(std::move(message)), inner_(std::move(inner)) {}

// The element is held by value, so it outlives the parsed document.
ProgrammingJsonParseException::ProgrammingJsonParseException(std::string message, JsonElement data,
                                                             std::exception_ptr inner)
    : Exception(std::move(message)), data_(std::move(data)), inner_(std::move(inner)) {}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
