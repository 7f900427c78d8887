#pragma once
// Creators of the status layouts of the Vor and international editions, which
// Status::Parse and Status::Parse868 dispatch to, so that the common decoder
// names no edition's layout class.
#include <cstdint>
#include <memory>
#include <vector>

#include "endpoint/common/Status.hpp"

namespace Varnok::Communication::Teskar::StatusEditions {

// One-byte Vor status; typeCode is the status byte's low three bits.
std::shared_ptr<Status> CreateVorStatus(std::int32_t typeCode, std::vector<std::uint8_t> rawData);
// Seven-byte Vor gas status, with the same code from its first byte.
std::shared_ptr<Status> CreateVorGasStatus(std::int32_t typeCode, std::vector<std::uint8_t> rawData);
// International 10-byte extended statuses of the encoder and display-register types.
std::shared_ptr<Status> CreateQRVInternationalExtendedStatus(EndpointType endpointType,
                                                             std::vector<std::uint8_t> rawData);
std::shared_ptr<Status> CreateXLCDInternationalExtendedStatus(EndpointType endpointType,
                                                              std::vector<std::uint8_t> rawData);

}  // namespace Varnok::Communication::Teskar::StatusEditions
