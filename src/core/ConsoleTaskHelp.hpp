#pragma once
// The name and description a console task shows in the argument help.
#include <optional>
#include <string>
#include <utility>

namespace Varnok::Attributes {

struct ConsoleTaskHelp {
    std::string Name;
    std::optional<std::string> Description;

    explicit ConsoleTaskHelp(std::string name) : Name(std::move(name)) {}
    ConsoleTaskHelp(std::string name, std::string description)
        : Name(std::move(name)), Description(std::move(description)) {}
};

}  // namespace Varnok::Attributes

namespace Varnok {
using Attributes::ConsoleTaskHelp;
}  // namespace Varnok
