#pragma once
// The log of one long device operation, a text file the technician keeps:
// the operation writes the device's lines and its own progress notes to it.
// Each write returns once the text is stored, and yields the logger so that
// calls chain. Whoever implements it may also be disposable; the operation
// disposes it when it ends.
#include <string>
#include <string_view>

namespace Varnok::Ostrel::Domain::Services {

class ILogger {
public:
    virtual ~ILogger() = default;

    // The name of the file actually written.
    virtual std::string LogFileName() const = 0;
    virtual ILogger& Write(std::string_view text) = 0;
    // The text and a line break.
    virtual ILogger& WriteLine(std::string_view text) = 0;
};

}  // namespace Varnok::Ostrel::Domain::Services
