#pragma once
// Requests to one endpoint over the air, each run once through the
// transceiver link, and the replies a detail read collects.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/collections/OfType.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"

namespace Varnok::Ostrel::Commands {

class RfCommands {
public:
    // A null link is ArgumentNullException "xcvr".
    explicit RfCommands(std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> xcvr);

    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> XcvrProtocol;

    // Each answers null when the endpoint does not reply within the link's
    // window; a transceiver that does not take the request raises its error.
    std::shared_ptr<Varnok::Communication::Teskar::Zel::RF::FirmwareVersionReceivedPacket> GetFirmwareVersion(
        uint32_t serialNumber);
    std::shared_ptr<Varnok::Communication::Teskar::Zel::RF::GPSCoordinatesReceivePacket> GetGpsCoordinates(
        uint32_t serialNumber);
    std::shared_ptr<Varnok::Communication::Teskar::Zel::RF::ExtendedStatusReceivedPacket> GetExtendedStatus(
        uint32_t serialNumber);
    std::shared_ptr<Varnok::Communication::Teskar::Zel::Model::MobileConfiguration> MobileConfiguration(
        uint32_t serialNumber);
    // All the blocks asked for, in arrival order; none when any is missing.
    std::vector<std::shared_ptr<Varnok::Communication::Teskar::Zel::Model::HistoryBlock>> IntervalHistory(
        uint32_t serialNumber, uint16_t days, uint16_t interval);
};

// The replies of one detail read. Used by one read at a time.
class ResponseCache {
public:
    // Set when a reply a later line needs is missing: the read sends no further requests.
    bool Abort = false;

    // A null reply is ignored.
    void Add(Varnok::Communication::Teskar::PacketPtr item);
    const std::vector<Varnok::Communication::Teskar::PacketPtr>& Items() const { return items_; }

    // The first reply of that kind, or null.
    template <class T>
    std::shared_ptr<T> First() const {
        return Varnok::Collections::FirstOfType<T>(items_);
    }

private:
    std::vector<Varnok::Communication::Teskar::PacketPtr> items_;
};

}  // namespace Varnok::Ostrel::Commands
