/*
 * Runs each request through a short-lived command object on the shared link and passes its result
 * back, so the link is the only state kept between requests. A missing reply comes back as null,
 * or as an empty list for the history, and the caller decides whether that is an error. The cache
 * gathers replies in the order they are added.
 */
#include "commands/radio/RfCommands.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/radio/RadioCommands.hpp"

namespace Varnok::Ostrel::Commands {

namespace RF = Varnok::Communication::Teskar::Zel::RF;
namespace Model = Varnok::Communication::Teskar::Zel::Model;

RfCommands::RfCommands(std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> xcvr)
    : XcvrProtocol(std::move(xcvr)) {
    // Tests the member because the parameter is already empty after the move. The requests
    // dereference the link without a check of their own.
    if (!XcvrProtocol) throw ArgumentNullException("xcvr");
}

std::shared_ptr<RF::FirmwareVersionReceivedPacket> RfCommands::GetFirmwareVersion(uint32_t serialNumber) {
    return RF::FirmwareVersionCommand(*XcvrProtocol).GetVersion(serialNumber);
}

std::shared_ptr<RF::GPSCoordinatesReceivePacket> RfCommands::GetGpsCoordinates(uint32_t serialNumber) {
    return RF::GPSCoordinatesCommand(*XcvrProtocol).Get(serialNumber);
}

std::shared_ptr<RF::ExtendedStatusReceivedPacket> RfCommands::GetExtendedStatus(uint32_t serialNumber) {
    return RF::ExtendedStatusCommand(*XcvrProtocol).Get(serialNumber);
}

std::shared_ptr<Model::MobileConfiguration> RfCommands::MobileConfiguration(uint32_t serialNumber) {
    const auto reply = RF::MobileConfigurationCommand(*XcvrProtocol).Get(serialNumber);
    // Null here means that no reply came or that the reply held a null configuration.
    return reply ? reply->MobileConfiguration : nullptr;
}

std::vector<std::shared_ptr<Model::HistoryBlock>> RfCommands::IntervalHistory(uint32_t serialNumber, uint16_t days,
                                                                              uint16_t interval) {
    Services::EmptyProgressReporter progress;
    auto download = RF::IntervalHistoryCommand(*XcvrProtocol).Get(serialNumber, days, interval, progress);
    // A part of the history is never passed off as the whole.
    if (!download.IsComplete()) return {};
    // Blocks is a member of a local, so without the move the vector would be copied.
    return std::move(download.Blocks);
}

// Dropping nulls here means that readers of the items need no null check.
void ResponseCache::Add(Varnok::Communication::Teskar::PacketPtr item) {
    if (item) items_.push_back(std::move(item));
}

}  // namespace Varnok::Ostrel::Commands
