#pragma once
// Readers of a modem's AT-command replies.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

class Helpers {
public:
    Helpers() = delete;

    // Each "+NAME: a,b" or "#NAME: a,b" line of the reply as NAME -> its fields,
    // unquoted. A reply line without ":" or a name given twice is a FormatException.
    static std::map<std::string, std::vector<std::string>> ParseAtCommands(std::string_view atCommand);
    // The value of a single "+NAME: value" reply (its leading space kept), else the trimmed text.
    static std::string TrimAtCommand(std::string_view atCommand);
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
