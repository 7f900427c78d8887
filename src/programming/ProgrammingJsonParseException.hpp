#pragma once
// The programming model's error for front-end JSON it cannot take: the part
// being parsed travels with it, and the failure that caused it.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

class ProgrammingJsonParseException : public Exception {
public:
    using JsonElement = nlohmann::ordered_json;

    explicit ProgrammingJsonParseException(std::string message);
    ProgrammingJsonParseException(std::string message, std::exception_ptr inner);
    ProgrammingJsonParseException(std::string message, JsonElement data, std::exception_ptr inner);

    // The element being parsed; null when none was given.
    const JsonElement& Data() const noexcept { return data_; }
    const std::exception_ptr& InnerException() const noexcept { return inner_; }

private:
    JsonElement data_;
    std::exception_ptr inner_;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
