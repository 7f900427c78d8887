#pragma once
// The details of one endpoint read over the air on request: lines that each
// may send one radio request, share the replies, and are shown as they fill.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commands/radio/RfCommands.hpp"
#include "core/services/ThreadPool.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"

namespace Varnok::Ostrel::Commands {

struct QuickReadDetailItem {
    using CommandAction = std::function<void(uint32_t serialNumber, RfCommands& commands, ResponseCache& cache)>;
    using FormatterAction = std::function<std::string(ResponseCache& cache)>;

    uint32_t SerialNumber = 0;
    std::string Name;
    // Absent until the line is read.
    std::optional<std::string> Value;
    std::string Type = "string";
    // The radio request the line needs, if any; it puts its reply into the cache.
    CommandAction Command;
    // "n/a" when the reply it needs is not in the cache.
    FormatterAction Formatter;

    // The extended status request; no reply also sets the cache's Abort.
    static QuickReadDetailItem Status();
    static QuickReadDetailItem EstimatedRollover();
    static QuickReadDetailItem EstimatedDials();
    static QuickReadDetailItem KpxDials();
    // The firmware version request ("v3.14"); no reply also sets the cache's Abort.
    static QuickReadDetailItem FirmwareVersion();
    // The position request.
    static QuickReadDetailItem Latitude();
    static QuickReadDetailItem Longitude();

    nlohmann::ordered_json ToJson() const;
};

class QuickReadDetailCollection {
public:
    using Send = std::function<void(const std::string& json)>;

    explicit QuickReadDetailCollection(uint32_t serialNumber) : SerialNumber(serialNumber) {}
    // The lines asked for, in the order they are read: extended status
    // (Status, EstimatedRollover, EstimatedDials, KpxDials), firmware version,
    // location (Latitude, Longitude).
    static QuickReadDetailCollection ForRequest(uint32_t serialNumber, bool extendedStatus, bool firmwareVersion,
                                                bool location);

    Commands::ResponseCache ResponseCache;
    bool Abort = false;
    uint32_t SerialNumber;

    // Gives the line the collection's serial number.
    void Add(QuickReadDetailItem item);
    const std::vector<QuickReadDetailItem>& Items() const { return items_; }
    std::vector<QuickReadDetailItem>& Items() { return items_; }

    // An indented array of the lines (SerialNumber, Name, Value, Type).
    std::string Json() const;

    // Sends the lines once with no values, then takes them in order: unless
    // the cache's Abort is set, a line's request goes out on a new RfCommands
    // over the link; then the line's value is set and the lines are sent again.
    void Read(const std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol>& xcvr, const Send& send);
    // The same on a worker of the pool, which holds the collection and the link until it ends.
    static std::future<void> ReadOn(Varnok::Services::ThreadPool& pool,
                                    std::shared_ptr<QuickReadDetailCollection> collection,
                                    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> xcvr,
                                    Send send);

private:
    std::vector<QuickReadDetailItem> items_;
};

}  // namespace Varnok::Ostrel::Commands
