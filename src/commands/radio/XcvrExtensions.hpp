#pragma once
// Housekeeping of the radio transceiver: its receive channels, its queues,
// and the two endpoint reads that must succeed.
#include <array>
#include <cstdint>
#include <memory>

#include "core/services/ILog.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"

namespace Varnok::Ostrel::Commands::XcvrExtensions {

inline constexpr std::array<uint8_t, 11> ClearSnQueueFrame{0x52, 0x08, 0x01, 0x00, 0x00, 0x00,
                                                           0x00, 0x00, 0x00, 0x5B, 0x0D};
inline constexpr std::array<uint8_t, 11> ClearRfQueueFrame{0x52, 0x08, 0x02, 0x00, 0x00, 0x00,
                                                           0x00, 0x00, 0x00, 0x5C, 0x0D};

// Sends the set-up twice: the first attempt may fail (noted on the debug log
// as "Retrying channel setup"), the second one's failure leaves.
void SetupChannel(Varnok::Communication::Teskar::ITransceiverProtocol& xcvrProtocol,
                  Varnok::Services::ILog* log = nullptr);

// Each waits up to 16000 ms for the transceiver's acknowledgement, which it
// returns as it came; TimeoutException when none arrives.
std::shared_ptr<Varnok::Communication::Teskar::Zel::RF::TransceiverAcknowledgeReceivedPacket> ClearSnQueue(
    Varnok::Communication::Teskar::ITransceiverProtocol& xcvrProtocol);
std::shared_ptr<Varnok::Communication::Teskar::Zel::RF::TransceiverAcknowledgeReceivedPacket> ClearRfQueue(
    Varnok::Communication::Teskar::ITransceiverProtocol& xcvrProtocol);
// The serial-number queue, then the radio queue; a failure of the first sends no second.
void ClearQueues(Varnok::Communication::Teskar::ITransceiverProtocol& xcvrProtocol);

// No reply: Exception "failed to get firmware version".
Varnok::Communication::Teskar::Zel::Model::FirmwareVersion GetFirmwareVersion(
    Varnok::Communication::Teskar::ITransceiverProtocol& xcvrProtocol, uint32_t serialNumber);
// No reply: Exception "failed to get extended status".
std::shared_ptr<Varnok::Communication::Teskar::Status> GetExtendedStatus(
    Varnok::Communication::Teskar::ITransceiverProtocol& xcvrProtocol, uint32_t serialNumber);

}  // namespace Varnok::Ostrel::Commands::XcvrExtensions
