#pragma once
// The host kit's rejection record. It holds its user data by value, so it
// needs the whole JSON library, unlike the promise that hands it on.
#include <exception>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/modules/ReactPromise.hpp"

namespace Varnok::Ostrel::Modules {

// A missing code or message is filled in by the host with its defaults.
struct ReactError {
    std::optional<std::string> Code;
    std::optional<std::string> Message;
    std::exception_ptr Exception;
    // A JSON object, or none.
    std::optional<JsValue> UserInfo;
    // For the host's log only: the coded error's data (a port that would not
    // open and the system's reason), wherever the answer carries it.
    std::map<std::string, std::string> Details;
};

}  // namespace Varnok::Ostrel::Modules
