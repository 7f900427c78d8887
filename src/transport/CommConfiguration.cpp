#include "transport/CommConfiguration.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "domain/errors/CodedErrors.hpp"
#include "domain/errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Communication {

CommConfiguration::CommConfiguration() = default;

CommConfiguration::CommConfiguration(std::optional<std::string> port) : PortName(std::move(port)) {}

CommConfiguration::CommConfiguration(std::optional<std::string> port, int32_t baudRate)
    : PortName(std::move(port)), BaudRate(baudRate) {}

bool CommConfiguration::HasPortName() const {
    return PortName &&
           std::any_of(PortName->begin(), PortName->end(), [](unsigned char c) { return std::isspace(c) == 0; });
}

void CommConfiguration::CheckForCommPort() const {
    if (!HasPortName()) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoComPort());
}

}  // namespace Varnok::Ostrel::Communication
