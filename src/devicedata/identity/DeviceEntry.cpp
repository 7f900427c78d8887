/*
 * Keeps a device's parameter values together with the set of names for each type and the changes
 * still to be saved, under one lock. Set records a value and marks it changed, Merge fills gaps
 * without marking, and SaveAsync hands the marked values to the store and unmarks them once
 * stored. The message history used by NeedsProcessing has a lock of its own.
 */
#include "devicedata/identity/DeviceEntry.hpp"

#include <mutex>

#include <fmt/format.h>
#include <utility>

#include "devicedata/store/IDeviceEntryDataStore.hpp"

namespace Varnok::Devices::Model {

// Values are immutable and shared, so the same object can sit in the parameters, the pending
// changes and a merged entry.
ParameterValue TextValue(std::string text) { return std::make_shared<const ParameterObject>(std::move(text)); }
ParameterValue BinaryValue(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const ParameterObject>(std::move(bytes));
}

// Id must stay declared before SerialNumber, which moves the text away: members are initialised in
// declaration order.
DeviceEntry::DeviceEntry(DeviceTechnology technology, DeviceType type, std::string serialNumber)
    : Id(IdentityText(technology, type, serialNumber)),
      Technology(technology),
      Type(type),
      SerialNumber(std::move(serialNumber)) {}

// A null result means either an unknown key or a key stored with a null value; ContainsParameter
// tells them apart.
ParameterValue DeviceEntry::Find(const std::string& key) const {
    std::lock_guard lock(changedParametersLocker);
    auto it = parameters.find(key);
    return it == parameters.end() ? nullptr : it->second;
}

bool DeviceEntry::ContainsParameter(const std::string& key) const {
    std::lock_guard lock(changedParametersLocker);
    return parameters.contains(key);
}

bool DeviceEntry::ContainsParameter(const std::string& key, ParameterType type) const {
    std::lock_guard lock(changedParametersLocker);
    if (!parameters.contains(key)) return false;
    auto set = parameterTypes.find(type);
    return set != parameterTypes.end() && set->second.contains(key);
}

// Call with the lock held. The comparison is by object, not by content, so a newly made value
// counts as a change even if its text is the same.
bool DeviceEntry::HoldsSame(const std::string& key, ParameterType type, const ParameterValue& value) const {
    if (!ContainsParameter(key, type)) return false;
    return parameters.at(key) == value;
}

void DeviceEntry::Set(const std::string& key, ParameterType type, ParameterValue value) {
    // The lock is taken again inside HoldsSame, so the mutex has to be recursive.
    std::lock_guard lock(changedParametersLocker);
    if (HoldsSame(key, type, value)) return;
    parameters[key] = value;
    changedParameters[key] = std::move(value);
    parameterTypes[type].insert(key);
}

std::optional<std::string> DeviceEntry::TextOf(const std::string& key) const {
    std::lock_guard lock(changedParametersLocker);
    if (!ContainsParameter(key, ParameterType::String)) return std::nullopt;
    const auto& value = parameters.at(key);
    if (!value) return std::nullopt;
    if (auto* text = std::get_if<std::string>(value.get())) return *text;
    // A name stays listed under each type it was set with while just the latest value is kept, so
    // a key listed as text can hold bytes.
    throw InvalidCastException("Unable to cast a binary parameter value to text.");
}

std::optional<std::string> DeviceEntry::operator[](const std::string& param) const { return TextOf(param); }

// The default stands in for a missing key; a key stored with null gives no text rather than the
// default.
std::optional<std::string> DeviceEntry::Get(const std::string& param, std::optional<std::string> defaultVal) const {
    std::lock_guard lock(changedParametersLocker);
    if (!ContainsParameter(param, ParameterType::String)) return defaultVal;
    return TextOf(param);
}

void DeviceEntry::SetText(const std::string& param, std::optional<std::string> value) {
    Set(param, ParameterType::String, value ? TextValue(std::move(*value)) : nullptr);
}

std::vector<std::string> DeviceEntry::ParameterKeys() const {
    std::lock_guard lock(changedParametersLocker);
    std::vector<std::string> keys;
    keys.reserve(parameters.size());
    for (const auto& [key, value] : parameters) keys.push_back(key);
    return keys;
}

// A pending change to the key goes too, so a later save does not send it.
void DeviceEntry::RemoveParameter(const std::string& key) {
    std::lock_guard lock(changedParametersLocker);
    if (parameters.erase(key) == 0) return;
    changedParameters.erase(key);
    for (auto& [type, names] : parameterTypes) names.erase(key);
}

void DeviceEntry::Merge(const DeviceEntry& other) {
    if (&other == this) return;
    // Both locks, taken together so that two entries merging into each other cannot deadlock.
    std::scoped_lock lock(changedParametersLocker, other.changedParametersLocker);
    for (const auto& [type, names] : other.parameterTypes) {
        for (const auto& name : names) {
            // Values already held under the same name and type win. A name held under another type
            // alone takes the other entry's value.
            if (ContainsParameter(name, type)) continue;
            auto it = other.parameters.find(name);
            if (it == other.parameters.end())
                throw KeyNotFoundException(fmt::format("The given key '{}' was not present in the dictionary.", name));
            // changedParameters is left alone, so merging does not by itself cause a save.
            parameters[name] = it->second;
            parameterTypes[type].insert(name);
        }
    }
}

std::vector<DeviceEntry::Parameter> DeviceEntry::GetChangedParameters() const {
    std::lock_guard lock(changedParametersLocker);
    std::vector<Parameter> changed;
    changed.reserve(changedParameters.size());
    for (const auto& [name, value] : changedParameters) changed.push_back({name, ParameterType::String, value});
    return changed;
}

namespace {

TextParameters AsText(const std::vector<DeviceEntry::Parameter>& changed) {
    TextParameters texts;
    for (const auto& parameter : changed) {
        if (parameter.Type != ParameterType::String) continue;
        if (!parameter.Value) {
            // A null value is passed on as an entry without text, so a cleared parameter still
            // reaches the store.
            texts[parameter.Name] = std::nullopt;
        } else if (auto* text = std::get_if<std::string>(parameter.Value.get())) {
            texts[parameter.Name] = *text;
        } else {
            throw InvalidCastException("Unable to cast a binary parameter value to text.");
        }
    }
    return texts;
}

}  // namespace

TextParameters DeviceEntry::ChangedParameters() const { return AsText(GetChangedParameters()); }

void DeviceEntry::ResetChanged() {
    std::lock_guard lock(changedParametersLocker);
    changedParameters.clear();
}

// Failures while collecting or starting the save are delivered through the returned future, not
// thrown to the caller.
std::future<void> DeviceEntry::SaveAsync(IDeviceEntryDataStore& dataStore) {
    std::promise<void> done;
    auto result = done.get_future();
    std::vector<Parameter> saved;
    std::future<void> stored;
    try {
        saved = GetChangedParameters();
        if (saved.empty()) {
            done.set_value();
            return result;
        }
        stored = dataStore.SetParametersAsync(Technology, Type, SerialNumber, AsText(saved));
    } catch (...) {
        done.set_exception(std::current_exception());
        return result;
    }
    // The task uses this, so the entry must outlive it. The future comes from std::async, so
    // destroying it waits for the task to end.
    return std::async(std::launch::async, [this, saved = std::move(saved), stored = std::move(stored)]() mutable {
        // A failed store throws here, before anything is unmarked, and the changes remain for the
        // next save.
        stored.get();
        std::lock_guard lock(changedParametersLocker);
        for (const auto& parameter : saved) {
            auto it = changedParameters.find(parameter.Name);
            // A value set again during the save is a different object, so it stays marked; erasing
            // by name alone would lose that newer change.
            if (it != changedParameters.end() && it->second == parameter.Value) changedParameters.erase(it);
        }
    });
}

// Asking also records the item, so the answer is true just the first time. Search and insertion
// share one lock, so two threads cannot both be told to process the same message.
bool DeviceEntry::NeedsProcessing(const DeviceMessageHistoryEntry& historyItem) {
    std::lock_guard lock(historyAccessLocker);
    for (const auto& entry : historyEntries)
        if (entry.Equals(historyItem)) return false;
    historyEntries.push_back(historyItem);
    return true;
}

Device DeviceEntry::ToDevice() const { return Device(Technology, Type, SerialNumber); }

}  // namespace Varnok::Devices::Model
