#pragma once
// A device record: named parameters that remember which were written since the
// last save, and the fingerprints of the messages already processed for it.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/Locker.hpp"
#include "core/devices/DeviceTechnology.hpp"
#include "core/devices/DeviceType.hpp"
#include "core/text/JsonText.hpp"
#include "devicedata/identity/Device.hpp"
#include "devicedata/identity/DeviceMessageHistoryEntry.hpp"

namespace Varnok::Devices {
class IDeviceEntryDataStore;
}

namespace Varnok::Devices::Model {

VARNOK_ENUM(ParameterType, std::int32_t, String = 0, Binary = 1);

// A parameter's value: text, raw data, or none (a null pointer). Values are
// compared by identity where a write must tell "the same object" from "equal".
using ParameterObject = std::variant<std::string, std::vector<std::uint8_t>>;
using ParameterValue = std::shared_ptr<const ParameterObject>;
// Text parameters as they travel to the store; none where the value is none.
using TextParameters = std::map<std::string, std::optional<std::string>>;

ParameterValue TextValue(std::string text);
ParameterValue BinaryValue(std::vector<std::uint8_t> bytes);

class DeviceEntry {
public:
    struct Parameter {
        std::string Name;
        ParameterType Type = ParameterType::String;
        ParameterValue Value;
    };

    DeviceEntry() = default;
    DeviceEntry(DeviceTechnology technology, DeviceType type, std::string serialNumber);
    DeviceEntry(const DeviceEntry&) = delete;
    DeviceEntry& operator=(const DeviceEntry&) = delete;

    std::optional<std::string> Id;
    DeviceTechnology Technology{};
    DeviceType Type{};
    std::optional<std::string> SerialNumber;
    // For callers that serialise their own work on one entry; the entry never takes it.
    Locker WriteLocker;
    bool IsNew = false;

    void Set(const std::string& key, ParameterType type, ParameterValue value);
    // The text indexer: the value as text when registered as String, else none (or the default).
    std::optional<std::string> operator[](const std::string& param) const;
    std::optional<std::string> Get(const std::string& param, std::optional<std::string> defaultVal) const;
    // The text indexer's write: a new text object under `param`.
    void SetText(const std::string& param, std::optional<std::string> value);

    bool ContainsParameter(const std::string& key) const;
    bool ContainsParameter(const std::string& key, ParameterType type) const;

    // The stored value as a T, whatever type it was registered under; T{} when absent or of another kind.
    template <class T>
    T Get(const std::string& key) const;
    // The text parameter read as JSON into a T; T{} when there is none.
    template <class T>
    T GetJson(const std::string& name) const;

    std::vector<std::string> ParameterKeys() const;
    void RemoveParameter(const std::string& key);
    // Copies the parameters this entry lacks (per type); fails with KeyNotFoundException when
    // `other` registers a name it does not hold.
    void Merge(const DeviceEntry& other);

    std::vector<Parameter> GetChangedParameters() const;
    // Fails with InvalidCastException when a changed value is not text.
    TextParameters ChangedParameters() const;
    void ResetChanged();
    // Stores the changed text parameters; only what was saved leaves the change record,
    // so a change made while the store ran is kept for the next save. The entry must outlive the
    // returned future, which finishes on a thread of its own once the store completes.
    std::future<void> SaveAsync(IDeviceEntryDataStore& dataStore);

    // True the first time a fingerprint is offered, false after.
    bool NeedsProcessing(const DeviceMessageHistoryEntry& historyItem);
    Device ToDevice() const;

private:
    ParameterValue Find(const std::string& key) const;
    bool HoldsSame(const std::string& key, ParameterType type, const ParameterValue& value) const;
    std::optional<std::string> TextOf(const std::string& key) const;

    std::map<std::string, ParameterValue> parameters;
    std::map<ParameterType, std::set<std::string>> parameterTypes;
    std::map<std::string, ParameterValue> changedParameters;
    // Guards the three maps; readers take it too, since the maps are not safe to read while written.
    mutable Locker changedParametersLocker;
    mutable Locker historyAccessLocker;
    std::vector<DeviceMessageHistoryEntry> historyEntries;
};

template <class T>
T DeviceEntry::Get(const std::string& key) const {
    const auto value = Find(key);
    if (!value) return T{};
    if constexpr (std::is_same_v<T, ParameterValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (auto* text = std::get_if<std::string>(value.get())) return *text;
        return T{};
    } else {
        if (auto* held = std::get_if<T>(value.get())) return *held;
        return T{};
    }
}

template <class T>
T DeviceEntry::GetJson(const std::string& name) const {
    auto text = TextOf(name);
    if (!text) return T{};
    try {
        return Varnok::Text::ParseJson<nlohmann::json>(*text).get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw FormatException(e.what());
    }
}

}  // namespace Varnok::Devices::Model
