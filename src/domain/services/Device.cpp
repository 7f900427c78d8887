/*
 * Maps product codes to display names by exact match, not by range: 0x0702 gives the KavloG2 name,
 * but 0x0701, between listed codes, gives "Unknown".
 */
#include "domain/services/Device.hpp"

#include "domain/vocabulary/Vocabularies.hpp"

namespace Varnok::Ostrel::Domain::Services {

std::string Device::GetName(std::uint32_t productCode) {
    switch (productCode) {
        case 0x0600:
        case 0x0601:
        case 0x0602:
        case 0x0603:
        case 0x0D00: return std::string(DeviceNames::TeskarEndpoint);
        case 0x0700:
        case 0x0702:
        case 0x0703: return std::string(DeviceNames::KavloG2);
        default: return "Unknown";
    }
}

}  // namespace Varnok::Ostrel::Domain::Services
