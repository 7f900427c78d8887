/*
 * Keeps log entries as JSON text appended to a file and answers queries by reading that file back.
 * Writing goes through the entry's own ToString, while reading picks out the same five member
 * names by hand, so the two must stay in step. There is no index: a query walks every object the
 * file yields, filtering by id first and by time second.
 */
#include "devicedata/local/FileMessageLog.hpp"

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "devicedata/settings/Completed.hpp"

namespace Varnok::Devices::Local {
namespace {

// Absent, null and non-string members all come back as none, so an odd value never throws here.
std::optional<std::string> Member(const nlohmann::ordered_json& json, const char* name) {
    const auto found = json.find(name);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::future<void> FileMessageLog::LogAsync(const Model::MessageLogEntry& entry) {
    return Completed([&] { file_.Append({entry.ToString()}); });
}

std::future<Model::MessageLogEntryCollection> FileMessageLog::GetLogEntriesAsync(const std::string& key,
                                                                                 const DateTime& fromTime,
                                                                                 const DateTime& toTime) {
    return Completed([&] {
        auto list = std::make_shared<Model::MessageLogEntryCollection::List>();
        const auto from = fromTime.ToUniversalTime();
        const auto to = toTime.ToUniversalTime();
        for (const auto& json : file_.Objects()) {
            // An object without a text Id gives none, which equals no key, not even an empty one.
            if (Member(json, "Id") != key) continue;
            Model::MessageLogEntry entry;
            entry.Id = key;
            entry.Timestamp = Member(json, "Timestamp");
            entry.Message = Member(json, "Message");
            entry.MessageType = Member(json, "MessageType");
            entry.Type = Member(json, "Type");
            DateTime when;
            try {
                when = entry.MessageDate().ToUniversalTime();
            } catch (const InvalidOperationException&) {
                // One entry with a missing or unreadable timestamp is left out instead of failing
                // the whole query.
                continue;
            }
            if (from <= when && when <= to) list->push_back(std::move(entry));
        }
        return Model::MessageLogEntryCollection(list);
    });
}

}  // namespace Varnok::Devices::Local
