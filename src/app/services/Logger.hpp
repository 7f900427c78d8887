#pragma once
// The log of one long endpoint operation: a new file of the download folder
// (UTF-8 with a byte-order mark, lines ended by LF), never an older file
// appended to; a second operation under the same name gets a name of its own.
#include <memory>
#include <string>
#include <string_view>

#include "app/services/UserStorage.hpp"
#include "core/IDisposable.hpp"
#include "domain/services/ILogger.hpp"

namespace Varnok::Ostrel::HostServices {

class Logger final : public Domain::Services::ILogger, public Varnok::IDisposable {
public:
    Logger();
    ~Logger() override;

    // A logger whose file is open. `fileName` must be a plain name
    // (ArgumentException); no download folder: "DI-137".
    static std::shared_ptr<Logger> Factory(const std::string& fileName);

    std::string LogFileName() const override;
    // Each returns once the text is on disk; ObjectDisposedException after Dispose.
    ILogger& Write(std::string_view str) override;
    ILogger& WriteLine(std::string_view str) override;
    // Closes the file, once.
    void Dispose() override;

private:
    UserStorage _storage;
    bool disposedValue = false;
};

}  // namespace Varnok::Ostrel::HostServices
