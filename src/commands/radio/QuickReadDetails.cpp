/*
 * Reads an endpoint's details over the radio as a list of lines, each pairing an optional request
 * with a formatter. Requests put their replies into a cache the whole collection shares, and
 * formatters work from that cache alone, so one extended status serves four lines. A line with a
 * request must therefore stand before the lines that rely on its reply. A missing status or
 * firmware reply sets the cache's Abort, which holds back later requests but not the formatting.
 */
#include "commands/radio/QuickReadDetails.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "core/text/NumberText.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "domain/json/JsonValues.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"

namespace Varnok::Ostrel::Commands {

namespace RF = Varnok::Communication::Teskar::Zel::RF;
using JsonValue = nlohmann::ordered_json;

namespace {

constexpr const char* NotAvailable = "n/a";

QuickReadDetailItem Line(std::string name, QuickReadDetailItem::CommandAction command,
                         QuickReadDetailItem::FormatterAction formatter) {
    QuickReadDetailItem item;
    item.Name = std::move(name);
    item.Command = std::move(command);
    item.Formatter = std::move(formatter);
    return item;
}

// Null stands for two cases, no cached reply and a reply without a status; the formatters treat
// both alike.
std::shared_ptr<Varnok::Communication::Teskar::Status> CachedStatus(const ResponseCache& cache) {
    const auto reply = cache.First<RF::ExtendedStatusReceivedPacket>();
    return reply ? reply->Status : nullptr;
}

// An empty result means no reply, which keeps a coordinate of 0 distinct from a missing one.
std::optional<double> CachedCoordinate(const ResponseCache& cache, bool latitude) {
    const auto reply = cache.First<RF::GPSCoordinatesReceivePacket>();
    if (!reply) return std::nullopt;
    return latitude ? reply->GPSCoordinates.Latitude() : reply->GPSCoordinates.Longitude();
}

}  // namespace

QuickReadDetailItem QuickReadDetailItem::Status() {
    return Line(
        "Status",
        [](uint32_t serialNumber, RfCommands& commands, ResponseCache& cache) {
            cache.Add(commands.GetExtendedStatus(serialNumber));
        },
        [](ResponseCache& cache) -> std::string {
            const auto status = CachedStatus(cache);
            if (!status) {
                // Set after this line's own request, so it takes effect from the next line on.
                // With all three groups asked for and a fresh cache, a missing status leaves
                // firmware and position unrequested, and all seven lines read "n/a".
                cache.Abort = true;
                return NotAvailable;
            }
            return Model::Endpoint::HumanizeStatusIndicators(status->GetIndicators(), status->EndpointType, "Endpoint");
        });
}

// With no command of its own, this line depends on the reply the Status line cached; without that
// line ahead of it, a fresh cache gives "n/a".
QuickReadDetailItem QuickReadDetailItem::EstimatedRollover() {
    return Line("Estimated Rollover", nullptr, [](ResponseCache& cache) -> std::string {
        const auto status = CachedStatus(cache);
        return status ? fmt::format("{}", status->EstimatedRollover()) : NotAvailable;
    });
}

QuickReadDetailItem QuickReadDetailItem::EstimatedDials() {
    return Line("Estimated Dials", nullptr, [](ResponseCache& cache) -> std::string {
        const auto status = CachedStatus(cache);
        return status ? fmt::format("{}", status->EstimatedDials()) : NotAvailable;
    });
}

QuickReadDetailItem QuickReadDetailItem::KpxDials() {
    return Line("KPX Dials", nullptr, [](ResponseCache& cache) -> std::string {
        // The cast gives null for a missing status as well as for one of another class, so
        // endpoints without a KPXExtendedStatus read "n/a" here. Dials can also be absent within
        // the right class and is tested before it is dereferenced.
        const auto kpx = std::dynamic_pointer_cast<Varnok::Communication::Teskar::Zel::Model::KPXExtendedStatus>(
            CachedStatus(cache));
        return kpx && kpx->Dials ? fmt::format("{}", *kpx->Dials) : NotAvailable;
    });
}

QuickReadDetailItem QuickReadDetailItem::FirmwareVersion() {
    return Line(
        "Firmware Version",
        [](uint32_t serialNumber, RfCommands& commands, ResponseCache& cache) {
            cache.Add(commands.GetFirmwareVersion(serialNumber));
        },
        [](ResponseCache& cache) -> std::string {
            const auto reply = cache.First<RF::FirmwareVersionReceivedPacket>();
            if (!reply) {
                // Holds back the position request that may follow; status lines already filled
                // keep their values.
                cache.Abort = true;
                return NotAvailable;
            }
            return fmt::format("v{}.{}", reply->Version.Major, reply->Version.Minor);
        });
}

// Carries the request for both coordinates, so it has to precede Longitude. A missing position
// leaves Abort alone.
QuickReadDetailItem QuickReadDetailItem::Latitude() {
    return Line(
        "Latitude",
        [](uint32_t serialNumber, RfCommands& commands, ResponseCache& cache) {
            cache.Add(commands.GetGpsCoordinates(serialNumber));
        },
        [](ResponseCache& cache) -> std::string {
            const auto value = CachedCoordinate(cache, true);
            return value ? Text::NumberText(*value) : NotAvailable;
        });
}

QuickReadDetailItem QuickReadDetailItem::Longitude() {
    return Line("Longitude", nullptr, [](ResponseCache& cache) -> std::string {
        const auto value = CachedCoordinate(cache, false);
        return value ? Text::NumberText(*value) : NotAvailable;
    });
}

JsonValue QuickReadDetailItem::ToJson() const {
    // ordered_json keeps keys in the order they are assigned, so reordering these lines changes
    // the output.
    JsonValue json = JsonValue::object();
    json["SerialNumber"] = SerialNumber;
    json["Name"] = Name;
    json["Value"] = Domain::JsonValues::Nullable(Value);
    json["Type"] = Type;
    return json;
}

// Groups are added whole because just the first line of each carries the request. With no flag set
// the list is empty, and Read sends a single "[]".
QuickReadDetailCollection QuickReadDetailCollection::ForRequest(uint32_t serialNumber, bool extendedStatus,
                                                                bool firmwareVersion, bool location) {
    QuickReadDetailCollection collection(serialNumber);
    if (extendedStatus) {
        collection.Add(QuickReadDetailItem::Status());
        collection.Add(QuickReadDetailItem::EstimatedRollover());
        collection.Add(QuickReadDetailItem::EstimatedDials());
        collection.Add(QuickReadDetailItem::KpxDials());
    }
    if (firmwareVersion) collection.Add(QuickReadDetailItem::FirmwareVersion());
    if (location) {
        collection.Add(QuickReadDetailItem::Latitude());
        collection.Add(QuickReadDetailItem::Longitude());
    }
    return collection;
}

void QuickReadDetailCollection::Add(QuickReadDetailItem item) {
    item.SerialNumber = SerialNumber;
    items_.push_back(std::move(item));
}

std::string QuickReadDetailCollection::Json() const {
    auto array = JsonValue::array();
    for (const auto& item : items_) array.push_back(item.ToJson());
    return array.dump(2);
}

void QuickReadDetailCollection::Read(const std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol>& xcvr,
                                     const Send& send) {
    // One send ahead of the loop plus one per line: seven lines make eight sends, each with the
    // complete list.
    send(Json());
    for (auto& item : items_) {
        // Abort is tested anew for each line, since the previous line's formatter may just have
        // set it. Nothing is caught here: an exception from a request, a formatter or send ends
        // the read, and lines already filled keep their values.
        if (!ResponseCache.Abort && item.Command) {
            RfCommands commands(xcvr);
            item.Command(SerialNumber, commands, ResponseCache);
        }
        // Runs even after an abort, so the remaining lines end as "n/a" or as a value from a
        // cached reply instead of staying absent.
        if (item.Formatter) item.Value = item.Formatter(ResponseCache);
        send(Json());
    }
}

std::future<void> QuickReadDetailCollection::ReadOn(
    Services::ThreadPool& pool, std::shared_ptr<QuickReadDetailCollection> collection,
    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> xcvr, Send send) {
    // send is called on the worker's thread, so whatever it refers to must outlive the read. Read
    // changes the lines and the cache without a lock; other threads should leave the collection
    // alone until the future is ready.
    return pool.Submit([collection = std::move(collection), xcvr = std::move(xcvr), send = std::move(send)] {
        collection->Read(xcvr, send);
    });
}

}  // namespace Varnok::Ostrel::Commands
