/*
 * Converts field-collected reads, reader comments and collection outcomes to and from JSON, and
 * derives the external form of a read batch. Each type has one table pairing JSON names with
 * members, which the shared ReadFields and WriteFields helpers work through, so a new member needs
 * a table entry to appear in JSON. For the message classes, BaseMessage handles "type" and calls
 * WriteMembers for the rest. The external batch stands outside that hierarchy and builds its own
 * object, resolving each read's value against the meter multiplier on the way.
 */
#include "devicedata/messages/CollectionMessages.hpp"

#include "core/Exceptions.hpp"
#include "core/text/NumberText.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Devices::Messages {
namespace {

// The same table serves reading and writing, so renaming an entry changes the accepted input as
// well as the output.
constexpr auto ProfileReadFields = Fields(F("value", &ProfileRead::value), F("date", &ProfileRead::date),
                                          F("method", &ProfileRead::method), F("status", &ProfileRead::status));
constexpr auto FlowReadFields =
    Fields(F("from_date", &FlowRead::from_date), F("date_read", &FlowRead::date_read),
           F("pulse_delta", &FlowRead::pulse_delta), F("start_pulse_count", &FlowRead::start_pulse_count),
           F("total_pulse_count", &FlowRead::total_pulse_count), F("estimated", &FlowRead::estimated),
           F("method", &FlowRead::method), F("existing", &FlowRead::existing));
constexpr auto ExceptionTransitionFields =
    Fields(F("name", &ExceptionTransition::name), F("start", &ExceptionTransition::start),
           F("end", &ExceptionTransition::end));
using B = DeviceReadBatch;
// Used for writing only, because the JSON constructor of this class throws.
constexpr auto DeviceReadBatchFields = Fields(
    F("device", &B::device), F("gateway_serial_number", &B::gateway_serial_number),
    F("SignalStrength", &B::SignalStrength), F("meter_uuid", &B::meter_uuid), F("register_number", &B::register_number),
    F("crevin_uuid", &B::crevin_uuid), F("account_uuid", &B::account_uuid), F("account_id", &B::account_id),
    F("service_id", &B::service_id), F("service_type", &B::service_type), F("location_uuid", &B::location_uuid),
    F("location_id", &B::location_id), F("utility_uuid", &B::utility_uuid), F("received_on", &B::received_on),
    F("forward_queue", &B::forward_queue), F("captured_by", &B::captured_by),
    F("unable_to_collect", &B::unable_to_collect), F("is_fixed", &B::is_fixed), F("comment", &B::comment),
    F("comment_date", &B::comment_date), F("codes", &B::codes), F("meter_read_multiplier", &B::meter_read_multiplier),
    F("reading_units", &B::reading_units), F("reads", &B::reads), F("flow", &B::flow), F("exceptions", &B::exceptions));
constexpr auto ExternalProfileReadFields =
    Fields(F("value", &ExternalProfileRead::value), F("resolved", &ExternalProfileRead::resolved),
           F("date", &ExternalProfileRead::date), F("method", &ExternalProfileRead::method),
           F("status", &ExternalProfileRead::status));
using E = ExternalDeviceReadBatch;
// Narrower than the batch's own table: the gateway, meter, register, utility and forwarding
// members are not passed on, and neither are the exceptions. The multiplier appears here as
// "reading_resolution".
constexpr auto ExternalDeviceReadBatchFields =
    Fields(F("device", &E::device), F("account_id", &E::account_id), F("location_id", &E::location_id),
           F("service_id", &E::service_id), F("service_type", &E::service_type),
           F("reading_resolution", &E::reading_resolution), F("reading_units", &E::reading_units),
           F("received_on", &E::received_on), F("captured_by", &E::captured_by),
           F("unable_to_collect", &E::unable_to_collect), F("comment", &E::comment),
           F("comment_date", &E::comment_date), F("codes", &E::codes), F("reads", &E::reads), F("flow", &E::flow));
using R = ReaderCommentsReceived;
// Here "codes" is a single text, while the read batches hold a list of strings. It and
// "commentDate" therefore name a read mode of their own, and the other members use the default
// one.
constexpr auto ReaderCommentsReceivedFields =
    Fields(F("comment", &R::comment), F("commentDate", &R::commentDate, FieldRead::DateText),
           F("codes", &R::codes, FieldRead::Codes), F("loggedBy", &R::loggedBy), F("skipped", &R::skipped),
           F("date", &R::date), F("high_low_status", &R::high_low_status));
constexpr auto CollectionCancelledFields =
    Fields(F("date", &CollectionCancelled::date), F("who", &CollectionCancelled::who));
constexpr auto CollectionSkippedFields = Fields(F("date", &CollectionSkipped::date), F("who", &CollectionSkipped::who),
                                                F("reason", &CollectionSkipped::reason));

}  // namespace

ProfileRead::ProfileRead(const Json& json) { ReadFields(*this, json, ProfileReadFields); }
void ProfileRead::Write(Json& out) const { WriteFields(*this, out, ProfileReadFields); }

FlowRead::FlowRead(const Json& json) { ReadFields(*this, json, FlowReadFields); }
void FlowRead::Write(Json& out) const { WriteFields(*this, out, FlowReadFields); }

ExceptionTransition::ExceptionTransition(const Json& json) { ReadFields(*this, json, ExceptionTransitionFields); }
void ExceptionTransition::Write(Json& out) const { WriteFields(*this, out, ExceptionTransitionFields); }

// Starts with an empty list of reads, not none, so a new batch can be turned into its external
// form straight away; that conversion rejects none.
DeviceReadBatch::DeviceReadBatch() : BaseMessage(Kind), reads(std::vector<ProfileRead>{}) {}
// The base part is built first, so an error raised there comes before this one.
DeviceReadBatch::DeviceReadBatch(const Json& json) : BaseMessage(json) {
    throw NotSupportedException("We currently do not support processing these messages from a batch");
}
void DeviceReadBatch::WriteMembers(Json& out) const { WriteFields(*this, out, DeviceReadBatchFields); }

ExternalProfileRead::ExternalProfileRead(const ProfileRead& read, std::optional<double> readingResolution)
    : value(read.value), date(read.date), method(read.method), status(read.status) {
    // Leaves "resolved" as none, which tells "no resolution known" apart from the empty text used
    // for a value that is not a number.
    if (!readingResolution) return;
    // Invariant culture both ways, whatever the process locale.
    const auto number = StringExtensions::ToDouble(value);
    // A value of "12.5" with a resolution of 10 resolves to the text of 125, while "abc" resolves
    // to empty text. The namespace is spelled out because plain Text means the field type here.
    resolved = number ? ::Varnok::Text::NumberText(*number * *readingResolution) : std::string();
}
void ExternalProfileRead::Write(Json& out) const { WriteFields(*this, out, ExternalProfileReadFields); }

// Copying "codes" and "flow" copies only the shared pointers, so a change to either list through
// one batch shows in the other. The reads are rebuilt as separate objects and share nothing with
// the source.
ExternalDeviceReadBatch::ExternalDeviceReadBatch(const DeviceReadBatch& readBatch)
    : device(readBatch.device),
      account_id(readBatch.account_id),
      location_id(readBatch.location_id),
      service_id(readBatch.service_id),
      service_type(readBatch.service_type),
      reading_units(readBatch.reading_units),
      received_on(readBatch.received_on),
      captured_by(readBatch.captured_by),
      unable_to_collect(readBatch.unable_to_collect),
      comment(readBatch.comment),
      comment_date(readBatch.comment_date),
      codes(readBatch.codes),
      flow(readBatch.flow) {
    // Only the exact text "0" blocks the multiplier. A batch with no meter_uuid at all compares as
    // different and still takes it. When blocked, the resolution stays none and so does "resolved"
    // in every read.
    if (readBatch.meter_uuid != "0") reading_resolution = readBatch.meter_read_multiplier;
    if (!readBatch.reads) throw ArgumentNullException("source");
    // Makes the list present even when the source has no elements, so an empty batch gives empty
    // reads, not none. The resolution must be settled before the loop, since each read is resolved
    // as it is added.
    reads.emplace();
    for (const auto& read : *readBatch.reads) reads->emplace_back(read, reading_resolution);
}

Json ExternalDeviceReadBatch::ToJson() const {
    // No "type" is written, because this form is not a message.
    Json out = Json::object();
    WriteFields(*this, out, ExternalDeviceReadBatchFields);
    return out;
}

ReaderCommentsReceived::ReaderCommentsReceived() : BaseMessage(Kind) {}
// The base takes "type" from the JSON as it stands, so Kind is set only by the default
// constructor.
ReaderCommentsReceived::ReaderCommentsReceived(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, ReaderCommentsReceivedFields);
}
void ReaderCommentsReceived::WriteMembers(Json& out) const { WriteFields(*this, out, ReaderCommentsReceivedFields); }

CollectionCancelled::CollectionCancelled() : BaseMessage(Kind) {}
CollectionCancelled::CollectionCancelled(const Json& json) : BaseMessage(json) {
    // Reads the kind's own members after the base has checked that the JSON is an object and taken
    // "type".
    ReadFields(*this, json, CollectionCancelledFields);
}
void CollectionCancelled::WriteMembers(Json& out) const { WriteFields(*this, out, CollectionCancelledFields); }

CollectionSkipped::CollectionSkipped() : BaseMessage(Kind) {}
CollectionSkipped::CollectionSkipped(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, CollectionSkippedFields);
}
// Runs from BaseMessage::ToJson after "type" is in place, so these members follow it.
void CollectionSkipped::WriteMembers(Json& out) const { WriteFields(*this, out, CollectionSkippedFields); }

}  // namespace Varnok::Devices::Messages
