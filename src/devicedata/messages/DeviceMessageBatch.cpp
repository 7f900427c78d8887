/*
 * Builds a device's batch of messages, either fresh with the current time or from JSON, and writes
 * it back out. Reading picks a creator for each element from a table keyed by "type", so every
 * element becomes an object of its own kind; writing relies on the virtual WriteMembers behind
 * each message's ToJson. The table and the system clock are function-local statics, created on
 * first use and shared by all batches.
 */
#include "devicedata/messages/DeviceMessageBatch.hpp"

#include "core/services/DateTimeProvider.hpp"
#include "core/text/JsonText.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/messages/CollectionMessages.hpp"
#include "devicedata/messages/EndpointMessages.hpp"
#include "devicedata/messages/NetworkMessages.hpp"
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices::Messages {
namespace {

const Services::ITimeProvider& SystemTime() {
    static const Services::DateTimeProvider provider;
    return provider;
}

// Needs M to have a Kind constant and a constructor taking Json. Errors thrown by that constructor
// pass through the creator to whoever reads the batch.
template <class M>
void Register(MessageCreators& table) {
    table.Add(std::string(M::Kind),
              [](const Json& json) -> std::shared_ptr<BaseMessage> { return std::make_shared<M>(json); });
}

MessageCreators BuildKindTable() {
    // Fallback for a type without an entry: a plain BaseMessage, which keeps only "type", so the
    // element's other members are gone when it is written again.
    MessageCreators table([](const std::optional<std::string>&) -> MessageCreator {
        return [](const Json& json) { return std::make_shared<BaseMessage>(json); };
    });
    Register<EndpointCreate>(table);
    Register<EndpointConfigCreate>(table);
    Register<EndpointConfigArchive>(table);
    Register<EndpointConfigUpdate>(table);
    Register<EndpointMigrationMessage>(table);
    // The JSON constructor of this kind throws, so one such element makes reading the whole batch
    // fail instead of using the fallback.
    Register<DeviceReadBatch>(table);
    Register<ReaderCommentsReceived>(table);
    Register<DeviceFlows>(table);
    Register<EndpointExceptionBegin>(table);
    Register<EndpointExceptionEnd>(table);
    Register<EndpointExceptionLatest>(table);
    Register<EndpointExceptionTransition>(table);
    Register<EndpointFirmwareVersion>(table);
    Register<DeviceReads>(table);
    Register<CollectionCancelled>(table);
    Register<CollectionSkipped>(table);
    Register<DeviceMessageReceived>(table);
    Register<EncoderChanged>(table);
    Register<GatewayConnected>(table);
    Register<GatewayConnecting>(table);
    Register<GatewayDisconnected>(table);
    Register<ValveUpdate>(table);
    Register<ValveMovement>(table);
    Register<ValveRemoval>(table);
    Register<ValveUnexpectedFlow>(table);
    Register<EndpointMagneticConfiguration>(table);
    Register<MobileIntervalDataExtraction>(table);
    Register<DeviceCommandFailed>(table);
    Register<DeviceSensorValues>(table);
    Register<DeviceLatestRead>(table);
    Register<DeviceEvent>(table);
    return table;
}

}  // namespace

const MessageCreators& DeviceMessageBatch::messageCreators() {
    // Initialised once even when several threads arrive together, and handed out as const
    // afterwards.
    static const MessageCreators table = BuildKindTable();
    return table;
}

DeviceMessageBatch::DeviceMessageBatch() : DeviceMessageBatch(SystemTime()) {}

DeviceMessageBatch::DeviceMessageBatch(const Services::ITimeProvider& time)
    : version("1.1"), receivedOn(DateTime::SpecifyKind(time.UtcNow(), DateTimeKind::Utc)) {}

DeviceMessageBatch::DeviceMessageBatch(const Model::DeviceEntry& entry) : DeviceMessageBatch(entry, SystemTime()) {}

DeviceMessageBatch::DeviceMessageBatch(const Model::DeviceEntry& entry, const Services::ITimeProvider& time)
    : DeviceMessageBatch(time) {
    deviceId = entry.Id;
    if (entry.ContainsParameter("utility_uuid")) {
        auto utility = entry.Get<std::optional<std::string>>("utility_uuid");
        // A utility of "0" is treated as no utility, so the member stays none and is left out of
        // the JSON.
        if (utility != "0") utility_uuid = std::move(utility);
    }
}

DeviceMessageBatch::DeviceMessageBatch(const Json& json) {
    RequireObject(json);
    deviceId = JsonRead::Text(JsonRead::Member(json, "deviceId"));
    version = JsonRead::Text(JsonRead::Member(json, "version"));
    const auto* received = JsonRead::Member(json, "receivedOn");
    // An explicit null is passed to NullRequired, whereas a date that reads as none becomes
    // DateTime::MinValue.
    if (received && received->is_null()) JsonRead::NullRequired("receivedOn");
    receivedOn = JsonRead::Date(received).value_or(DateTime::MinValue());
    const Json& list = JsonRead::List(JsonRead::Member(json, "messages"));
    const auto& creators = messageCreators();
    for (const auto& element : list) {
        // Elements that are not objects are dropped: a list of one object, the number 5 and a null
        // gives one message.
        if (!element.is_object()) continue;
        messages.push_back(creators[JsonRead::Text(JsonRead::Member(element, "type"))](element));
    }
}

DeviceMessageBatch DeviceMessageBatch::FromJsonText(std::string_view text) {
    Json json;
    try {
        json = Varnok::Text::ParseJson<Json>(text);
    } catch (const Json::exception& e) {
        // Callers see a FormatException for malformed text, not the JSON library's own type. The
        // constructor call below is outside the try, so errors about the content keep their type.
        throw FormatException(e.what());
    }
    return DeviceMessageBatch(json);
}

Json DeviceMessageBatch::ToJson() const {
    Json out = Json::object();
    if (deviceId) out["deviceId"] = *deviceId;
    if (version) out["version"] = *version;
    out["receivedOn"] = JsonWrite::Date(receivedOn);
    if (utility_uuid) out["utility_uuid"] = *utility_uuid;
    Json list = Json::array();
    // A null pointer is written as JSON null, which keeps the positions of the others; reading
    // that text back drops it.
    for (const auto& message : messages) list.push_back(message ? message->ToJson() : Json());
    out["messages"] = std::move(list);
    return out;
}

std::string DeviceMessageBatch::ToJsonText() const {
    // Ill-formed UTF-8 from a device is replaced rather than failing the write.
    return ToJson().dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Varnok::Devices::Messages
