/*
 * Builds the edition-specific status objects behind the base pointer that the common decoder
 * returns. Each function moves the byte vector it was given into the new object, so the bytes are
 * not copied again.
 */
#include "endpoint/common/StatusEditions.hpp"

#include <utility>

#include "endpoint/international/InternationalStatus.hpp"
#include "endpoint/vor/VorStatus.hpp"

namespace Varnok::Communication::Teskar::StatusEditions {

std::shared_ptr<Status> CreateVorStatus(std::int32_t typeCode, std::vector<std::uint8_t> rawData) {
    // The cast checks nothing; the three-bit codes passed by the decoder, 0 to 7, all name single
    // endpoint types, QXN to ReedSwitch.
    return std::make_shared<Vor::VorStatus>(static_cast<EndpointType>(typeCode), std::move(rawData));
}

std::shared_ptr<Status> CreateVorGasStatus(std::int32_t typeCode, std::vector<std::uint8_t> rawData) {
    return std::make_shared<Vor::VorGasStatus>(static_cast<EndpointType>(typeCode), std::move(rawData));
}

std::shared_ptr<Status> CreateQRVInternationalExtendedStatus(EndpointType endpointType,
                                                             std::vector<std::uint8_t> rawData) {
    return std::make_shared<QRVInternationalExtendedStatus>(endpointType, std::move(rawData));
}

std::shared_ptr<Status> CreateXLCDInternationalExtendedStatus(EndpointType endpointType,
                                                              std::vector<std::uint8_t> rawData) {
    return std::make_shared<XLCDInternationalExtendedStatus>(endpointType, std::move(rawData));
}

}  // namespace Varnok::Communication::Teskar::StatusEditions
