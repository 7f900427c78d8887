/*
 * Compares the statuses of successive reads and appends messages to the batch for exceptions that
 * began or ended. The entry carries the state between calls: CurrentExceptions names what was open
 * after the last one, ExceptionStarted when each began. Populate loads both, walks the new reads
 * in date order, writes the starts back, then settles the latest-exception message and the current
 * names. An exception that begins and ends within one batch gives a single transition; one still
 * open gives a begin, and a later call gives its end.
 */
#include "devicedata/exceptions/ExceptionTransitionCalculator.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "devicedata/exceptions/SlotMap.hpp"
#include "devicedata/flows/BatchReads.hpp"
#include "devicedata/messages/EndpointMessages.hpp"

namespace Varnok::Devices {

using Messages::EndpointExceptionBegin;
using Messages::EndpointExceptionEnd;
using Messages::EndpointExceptionLatest;
using Messages::EndpointExceptionTransition;
using Messages::Json;
using Messages::Read;
using Model::DeviceEntry;
using Model::ReadStatus;

namespace {

struct LegacyName {
    std::string_view Name;
    ReadStatus Flag;
};

// Two older names may share a flag, as EncoderLowTemperature and EncoderTemperature do. Keep the
// array size equal to the number of rows: a larger one would add rows with an empty name.
constexpr std::array<LegacyName, 19> LegacyNames{{
    {"CoverRemoval", ReadStatus::EndpointCoverRemoval},
    {"ExceedingMaxFlow", ReadStatus::EncoderExceedingMaxFlow},
    {"EncoderRemoval", ReadStatus::EncoderRemoval},
    {"LowBattery", ReadStatus::EndpointLowBattery},
    {"MagneticTamper", ReadStatus::EndpointMagneticTamper},
    {"EncoderProgramAlarm", ReadStatus::EncoderProgrammed},
    {"EncoderError", ReadStatus::EncoderError},
    {"Programmed", ReadStatus::EndpointProgrammed},
    {"NoUsage", ReadStatus::EndpointNoUsage},
    {"Leak", ReadStatus::EndpointLeak},
    {"EncoderSensorError", ReadStatus::EncoderSensorError},
    {"EncoderLowTemperature", ReadStatus::EncoderTemperature},
    {"EncoderEmptyPipe", ReadStatus::EncoderEmptyPipe},
    {"EncoderTemperature", ReadStatus::EncoderTemperature},
    {"IndexChanged", ReadStatus::EndpointReadingChanged},
    {"Tamper", ReadStatus::EndpointTamper},
    {"ReverseFlow", ReadStatus::EndpointReverseFlow},
    {"EncoderEndOfLife", ReadStatus::EncoderEndOfLife},
    {"EncoderTamper", ReadStatus::EncoderMagneticTamper},
}};

// The pieces between "|", empty ones left out.
std::vector<std::string> ConvertStatusPieces(std::string_view text) {
    std::vector<std::string> pieces;
    while (true) {
        const auto bar = text.find('|');
        const auto piece = text.substr(0, bar);
        if (!piece.empty()) pieces.emplace_back(piece);
        // Must return before the prefix is removed: npos + 1 wraps to 0, and the loop would never
        // end.
        if (bar == std::string_view::npos) return pieces;
        text.remove_prefix(bar + 1);
    }
}

// Does not consult LegacyNames. A name that is no ReadStatus gives 0, and its message still goes
// out under that name.
std::int32_t FlagValue(std::string_view name) {
    const auto flag = TryParseEnumValue<ReadStatus>(name, true);
    return flag ? static_cast<std::int32_t>(*flag) : 0;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& names) { return StringExtensions::DelimitStrings(names, "|"); }

// Adds the flags a latest-exception status names, older names translated, each name once.
void AddLatestStatus(const std::string& status, std::vector<std::string>& names, std::int32_t& flags) {
    for (const auto& piece : ConvertStatusPieces(status)) {
        const auto flag = ExceptionTransitionCalculator::TranslateLegacyStatus(piece);
        if (!flag) continue;
        // The check uses the translated name, so "EncoderLowTemperature|EncoderTemperature" adds
        // one entry. Pieces that translate to nothing are dropped.
        auto name = ToString(*flag);
        if (Holds(names, name)) continue;
        names.push_back(std::move(name));
        flags |= static_cast<std::int32_t>(*flag);
    }
}

// An absent parameter, blank text or JSON null means no known starts. Anything else that is not an
// object of date-times throws FormatException, before Populate has changed the batch or the entry.
SlotMap<DateTime> ReadExceptionStarted(const DeviceEntry& entry) {
    SlotMap<DateTime> started;
    if (!entry.ContainsParameter("ExceptionStarted")) return started;
    const auto text = entry["ExceptionStarted"];
    if (!text || StringExtensions::NullableTrim(*text).empty()) return started;
    Json json;
    try {
        json = Varnok::Text::ParseJson<Json>(*text);
    } catch (const Json::exception& e) {
        throw FormatException(e.what());
    }
    if (json.is_null()) return started;
    if (!json.is_object()) throw FormatException("ExceptionStarted is not an object of names and start dates.");
    for (const auto& [name, value] : json.items()) {
        const auto date =
            value.is_string() ? Text::ParseDate(value.get<std::string>(), DateTimeStyles::RoundtripKind) : std::nullopt;
        if (!date) throw FormatException("ExceptionStarted holds a start that is not a date-time: " + name);
        started.Set(name, *date);
    }
    return started;
}

std::string WriteExceptionStarted(const SlotMap<DateTime>& started) {
    // Starts as an object so that an empty map is written as "{}" and not as "null".
    Json json = Json::object();
    started.ForEach([&](const std::string& name, const DateTime& date) { json[name] = Text::RoundTripDateText(date); });
    return json.dump();
}

}  // namespace

std::vector<std::string> ExceptionTransitionCalculator::ConvertStatusToExceptions(std::string_view exceptions) {
    std::vector<std::string> names;
    for (auto& piece : ConvertStatusPieces(exceptions))
        if (piece != "NoStatus") names.push_back(std::move(piece));
    return names;
}

// The older names are tried first and win over an enum name spelled the same: "EncoderTamper"
// becomes EncoderMagneticTamper.
std::optional<ReadStatus> ExceptionTransitionCalculator::TranslateLegacyStatus(std::string_view value) {
    for (const auto& legacy : LegacyNames)
        if (legacy.Name == value) return legacy.Flag;
    return TryParseEnumValue<ReadStatus>(value, true);
}

void ExceptionTransitionCalculator::Populate(DeviceEntry& entry, Messages::DeviceMessageBatch& batch) const {
    const Services::DateTimeProvider system;
    Populate(entry, batch, system);
}

void ExceptionTransitionCalculator::Populate(DeviceEntry& entry, Messages::DeviceMessageBatch& batch,
                                             const Services::ITimeProvider& time) const {
    const auto entryLatestDate = StringExtensions::ToDateTime(entry["LastReadDateTime"].value_or(""));
    const DateTime latestAccepted = time.UtcNow().AddDays(1);
    std::vector<const Read*> reads;
    // Only reads strictly later than LastReadDateTime count, so one already handled is not
    // reported twice; without a usable date there is no lower bound. Reads dated a day or more
    // ahead of the clock are left out. This method does not advance LastReadDateTime itself.
    for (const Read* read : BatchReads(batch))
        if (read->date < latestAccepted && (!entryLatestDate || read->date > *entryLatestDate)) reads.push_back(read);
    // Each read is compared with the one before, so order matters; reads of equal date keep the
    // order BatchReads gave them.
    std::stable_sort(reads.begin(), reads.end(), [](const Read* a, const Read* b) { return a->date < b->date; });

    std::vector<std::string> previousExceptions;
    if (entry.ContainsParameter("CurrentExceptions"))
        previousExceptions = ConvertStatusToExceptions(entry["CurrentExceptions"].value_or(""));
    auto exceptionStarted = ReadExceptionStarted(entry);
    std::vector<std::string> stale;
    // Starts whose exception is no longer current are dropped. The names are collected first so
    // that the map is not changed while it is being walked.
    exceptionStarted.ForEach([&](const std::string& name, const DateTime&) {
        if (!Holds(previousExceptions, name)) stale.push_back(name);
    });
    for (const auto& name : stale) exceptionStarted.Remove(name);

    // Exceptions begun in this batch and not yet ended; their begin messages are held back until
    // the outcome is known.
    SlotMap<std::shared_ptr<EndpointExceptionBegin>> begins;
    std::optional<DateTime> lastDate;
    // Say EndpointLeak was open and the reads hold "EndpointLeak|EncoderError", "EncoderError" and
    // "NoStatus". The first read holds back a begin for EncoderError, the second sends an end for
    // EndpointLeak, and the third turns the held begin into a transition carrying both dates.
    for (const Read* r : reads) {
        lastDate = r->date;
        // A read without a status yields no names, so it ends every exception still open.
        const auto exceptions =
            r->status && !r->status->empty() ? ConvertStatusToExceptions(*r->status) : std::vector<std::string>{};
        for (const auto& x : previousExceptions) {
            if (Holds(exceptions, x)) continue;
            if (auto* begin = begins.Find(x)) {
                auto transition = std::make_shared<EndpointExceptionTransition>();
                transition->start_date = (*begin)->date;
                transition->end_date = r->date;
                transition->name = x;
                transition->value = (*begin)->value;
                batch.messages.push_back(std::move(transition));
                // Removed last, because begin points into this map.
                begins.Remove(x);
            } else {
                auto end = std::make_shared<EndpointExceptionEnd>();
                // The exception began before this batch, so its start comes from the entry. If
                // none was recorded, start_date is left as it was constructed.
                if (const auto* started = exceptionStarted.Find(x)) end->start_date = *started;
                end->date = r->date;
                end->name = x;
                end->value = FlagValue(x);
                batch.messages.push_back(std::move(end));
            }
            exceptionStarted.Remove(x);
        }
        for (const auto& x : exceptions) {
            if (Holds(previousExceptions, x)) continue;
            auto begin = std::make_shared<EndpointExceptionBegin>();
            begin->date = r->date;
            begin->name = x;
            begin->value = FlagValue(x);
            begins.Set(x, std::move(begin));
            exceptionStarted.Set(x, r->date);
        }
        previousExceptions = exceptions;
    }

    // Written even when no read was accepted, so the removal of stale starts is kept despite the
    // early return below.
    entry.Set("ExceptionStarted", Model::ParameterType::String,
              Model::TextValue(WriteExceptionStarted(exceptionStarted)));
    // What is left here is still open. Its start stays in ExceptionStarted, where a later call
    // finds it for the end message.
    begins.ForEach([&](const std::string&, const std::shared_ptr<EndpointExceptionBegin>& begin) {
        batch.messages.push_back(begin);
    });

    std::shared_ptr<EndpointExceptionLatest> latest;
    const auto first = std::find_if(batch.messages.begin(), batch.messages.end(), [](const auto& message) {
        return message && message->type == EndpointExceptionLatest::Kind;
    });
    if (first != batch.messages.end()) latest = std::dynamic_pointer_cast<EndpointExceptionLatest>(*first);

    if (!lastDate) {
        // With neither a new read nor a latest status, CurrentExceptions keeps its old value.
        if (!latest || !latest->status || latest->status->empty()) return;
        // Without reads the latest message alone decides: its names replace the current ones, and
        // the message is rewritten in place with translated names and flags.
        previousExceptions.clear();
        std::int32_t flags = 0;
        AddLatestStatus(*latest->status, previousExceptions, flags);
        latest->status = Joined(previousExceptions);
        latest->value = flags;
    } else {
        std::int32_t flags = 0;
        for (const auto& name : previousExceptions)
            if (const auto flag = TryParseEnumValue<ReadStatus>(name, true)) flags |= static_cast<std::int32_t>(*flag);
        // Without the override, a latest message already in the batch is left untouched, and
        // CurrentExceptions still follows the reads.
        if (!OverrideLatestException) {
            if (!latest) {
                auto message = std::make_shared<EndpointExceptionLatest>();
                message->date = *lastDate;
                message->status = Joined(previousExceptions);
                message->value = flags;
                batch.messages.push_back(std::move(message));
            }
        } else {
            if (latest) {
                // Merges into previousExceptions, so the added names also reach CurrentExceptions
                // below. If the reads end with "EndpointLeak" and the message says
                // "Leak|LowBattery", the outcome is "EndpointLeak|EndpointLowBattery".
                if (latest->status && !latest->status->empty())
                    AddLatestStatus(*latest->status, previousExceptions, flags);
                // The search cannot miss, since latest was taken from this same list. Removing it
                // leaves the new message, dated by the last read, in its place at the end.
                batch.messages.erase(std::find(batch.messages.begin(), batch.messages.end(), latest));
            }
            auto message = std::make_shared<EndpointExceptionLatest>();
            message->date = *lastDate;
            message->status = Joined(previousExceptions);
            message->value = flags;
            batch.messages.push_back(std::move(message));
        }
    }
    // The starting point for the next call, which discards any recorded start whose name is not in
    // this text.
    entry.Set("CurrentExceptions", Model::ParameterType::String, Model::TextValue(Joined(previousExceptions)));
}

}  // namespace Varnok::Devices
