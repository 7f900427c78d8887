/*
 * Compares the serial number carried by a saved screen with that of the connected device and
 * throws when they differ.
 */
#include "commands/programming/SerialNumberCheck.hpp"

#include <nlohmann/json.hpp>

#include "core/text/JsonText.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Commands {

void CheckSerialNumber(const Domain::JsonExtensions::JsonElement& document, std::optional<uint32_t> serialNumber) {
    const auto* carried = Varnok::Text::JsonMember(document, "SerialNumber");
    if (carried == nullptr || carried->is_null()) return;
    // Both sides are compared as optionals, so a carried 1234 also fails when the device's serial
    // number is empty.
    if (Domain::JsonExtensions::GetValueAsUInt32(document, "SerialNumber") != serialNumber)
        throw Domain::Communication::ForwardErrorException(
            Model::CodedErrors::PossibleMovedIRCable("Programming - Serial Number Mismatch", "Programming"));
}

}  // namespace Varnok::Ostrel::Commands
