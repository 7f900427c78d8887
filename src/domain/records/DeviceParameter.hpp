#pragma once
// The displayed parameters of a read. A parameter writes the members of its
// actual kind, in declaration order, nulls included.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "domain/json/JsonNaming.hpp"
#include "domain/records/GroupAndOrder.hpp"

namespace Varnok::Ostrel::Model {

using Json = nlohmann::ordered_json;
// Names to values of any kind, in the order added: Json::object_t, spelt so
// that a declaration of the JSON library is enough to name it.
using UntypedMap =
    nlohmann::ordered_map<std::string, Json, std::less<>, std::allocator<std::pair<const std::string, Json>>>;

class DeviceParameter {
public:
    virtual ~DeviceParameter() = default;

    std::optional<std::string> Name;
    // Sets Group to g's description and OrderGroup to g's value; never written.
    void SetGroupAndOrder(GroupAndOrder g);
    std::optional<std::string> Group;
    std::int32_t OrderName = 0;
    std::int32_t OrderGroup = 0;
    std::optional<std::string> ValueType = "string";
    std::optional<std::string> Tags;
    std::optional<std::string> Permission;

    virtual Json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const;

protected:
    DeviceParameter() = default;
    DeviceParameter(const DeviceParameter&) = default;
    DeviceParameter& operator=(const DeviceParameter&) = default;
};

class SingleDeviceParameter : public DeviceParameter {
public:
    std::optional<std::string> Value;
    std::optional<std::string> Units;

    Json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const override;
};

// One alarm of the electronic meter as shown to the user.
struct KavloAlarm {
    bool Enabled = false;
    std::optional<std::uint32_t> Duration;
    std::optional<float> HighLimit;
    std::optional<float> LowLimit;
    std::optional<std::string> Unit;
    std::optional<std::int32_t> Decimals;

    Json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const;
};

class KavloAlarmDeviceParameter : public DeviceParameter {
public:
    std::optional<KavloAlarm> Value;

    Json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const override;
};

// One status indicator as the endpoint status humanizer gives it.
struct StatusIndicatorValue {
    StatusIndicatorValue(std::string type, std::string value) : Type(std::move(type)), Value(std::move(value)) {}

    // The part of the installation that raised it: "Encoder" or "Endpoint".
    std::string Type;
    std::string Value;

    bool operator==(const StatusIndicatorValue&) const = default;
};

}  // namespace Varnok::Ostrel::Model
