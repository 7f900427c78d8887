#pragma once
// The batch of typed messages of one device, and the kind table through which
// a batch is rebuilt from JSON.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "core/services/ITimeProvider.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/messages/BaseMessage.hpp"

namespace Varnok::Devices::Messages {

using MessageCreator = std::function<std::shared_ptr<BaseMessage>(const Json&)>;
using MessageCreators = Collections::LazyDictionary<std::optional<std::string>, MessageCreator>;

class DeviceMessageBatch {
public:
    std::optional<std::string> deviceId;
    std::optional<std::string> version;
    DateTime receivedOn;
    std::optional<std::string> utility_uuid;
    std::vector<std::shared_ptr<BaseMessage>> messages;

    // Version "1.1", received now (UTC), no messages.
    DeviceMessageBatch();
    explicit DeviceMessageBatch(const Varnok::Services::ITimeProvider& time);
    // As above, for the entry's device; its "utility_uuid" unless that is "0".
    explicit DeviceMessageBatch(const Model::DeviceEntry& entry);
    DeviceMessageBatch(const Model::DeviceEntry& entry, const Varnok::Services::ITimeProvider& time);
    // Rebuilt through the kind table; a kind not in it keeps only "type". Fails as a whole on
    // any message that cannot be read; "utility_uuid" is not read.
    explicit DeviceMessageBatch(const Json& json);

    // The kind table: every kind text to the factory of its record.
    static const MessageCreators& messageCreators();

    // The JSON text as parsed; malformed text fails with FormatException.
    static DeviceMessageBatch FromJsonText(std::string_view text);
    Json ToJson() const;
    // One line, no indentation.
    std::string ToJsonText() const;
};

}  // namespace Varnok::Devices::Messages
