/*
 * Passes one operation's text on to the storage it owns, opened by Factory and closed by Dispose
 * or the destructor, whichever comes first.
 */
#include "app/services/Logger.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::HostServices {

Logger::Logger() = default;

Logger::~Logger() { Dispose(); }

std::shared_ptr<Logger> Logger::Factory(const std::string& fileName) {
    auto logger = std::make_shared<Logger>();
    logger->_storage.Open(fileName);
    return logger;
}

std::string Logger::LogFileName() const { return _storage.Name(); }

Domain::Services::ILogger& Logger::Write(std::string_view str) {
    if (disposedValue) throw ObjectDisposedException("Logger");
    _storage.Write({std::string(str)});
    return *this;
}

Domain::Services::ILogger& Logger::WriteLine(std::string_view str) {
    if (disposedValue) throw ObjectDisposedException("Logger");
    _storage.WriteLine(std::string(str));
    return *this;
}

void Logger::Dispose() {
    if (disposedValue) return;
    // Set before the storage is closed, so that the destructor does not try again after a Dispose
    // that threw.
    disposedValue = true;
    _storage.Dispose();
}

}  // namespace Varnok::Ostrel::HostServices
