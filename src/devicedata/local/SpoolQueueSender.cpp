/*
 * Turns queue records into JSON lines appended to a spool file, and reads them back as pairs of
 * queue and record. Both directions use the same four member names, with none stored as JSON null
 * and null read back as none.
 */
#include "devicedata/local/SpoolQueueSender.hpp"

#include <nlohmann/json.hpp>

#include "devicedata/settings/Completed.hpp"

namespace Varnok::Devices::Local {
namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson Text(const std::optional<std::string>& value) { return value ? OrderedJson(*value) : OrderedJson(); }

// Absent and null both give none, but a value of another type makes the JSON library throw, which
// ends the reading.
std::optional<std::string> Text(const OrderedJson& json, const char* name) {
    const auto found = json.find(name);
    if (found == json.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::future<void> SpoolQueueSender::SendAsync(const std::optional<std::string>& queueNames,
                                              const std::string& message) {
    return SendAsync(queueNames, std::vector<QueueRecord>{QueueRecord{message, std::nullopt, std::nullopt}});
}

std::future<void> SpoolQueueSender::SendAsync(const std::optional<std::string>& queueNames,
                                              const std::vector<QueueRecord>& records) {
    return Completed([&] {
        // Every line is built before the single Append, so a failure while building leaves the
        // file untouched.
        std::vector<std::string> lines;
        for (const auto& record : records) {
            OrderedJson line = OrderedJson::object();
            line["Queue"] = Text(queueNames);
            line["Data"] = Text(record.Data);
            line["PartitionKey"] = Text(record.PartitionKey);
            // The spelling must match the one in Spooled, or the value would read back as none.
            line["HaskKey"] = Text(record.HaskKey);
            // Indent -1 keeps a record on one line, as line breaks inside strings are escaped.
            lines.push_back(line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
        }
        file_.Append(lines);
    });
}

std::vector<std::pair<std::optional<std::string>, QueueRecord>> SpoolQueueSender::Spooled() const {
    std::vector<std::pair<std::optional<std::string>, QueueRecord>> spooled;
    for (const auto& json : file_.Objects()) {
        spooled.emplace_back(Text(json, "Queue"),
                             QueueRecord{Text(json, "Data"), Text(json, "PartitionKey"), Text(json, "HaskKey")});
    }
    return spooled;
}

}  // namespace Varnok::Devices::Local
