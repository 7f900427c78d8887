/*
 * Answers each lookup from two providers by asking the fallback first and passing its answer to
 * the main provider as the default. The listing joins both sides by key in the same spirit.
 * Nothing is cached, so each call asks the providers again.
 */
#include "core/services/CoalescedSettingsProvider.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/Exceptions.hpp"

namespace Varnok::Services {

namespace {

// Serves both positions and names. If the fallback has no value, the main provider is asked
// without a default, so its own nullopt can still reach the caller.
template <class K>
std::optional<std::string> Coalesce(ISettingsProvider& values, ISettingsProvider& defaults, K key) {
    const std::optional<std::string> fallback = defaults.Get(key);
    if (fallback) return values.Get(key, *fallback);
    return values.Get(key);
}

std::string OrDefault(const std::optional<std::string>& value, std::string_view defaultValue) {
    return value && !value->empty() ? *value : std::string(defaultValue);
}

}  // namespace

CoalescedSettingsProvider::CoalescedSettingsProvider(std::shared_ptr<ISettingsProvider> values,
                                                     std::shared_ptr<ISettingsProvider> defaultValues)
    : values_(std::move(values)), defaultValues_(std::move(defaultValues)) {
    if (!values_) throw ArgumentNullException("values");
    if (!defaultValues_) throw ArgumentNullException("defaultValues");
}

std::optional<std::string> CoalescedSettingsProvider::Get(std::int32_t index) {
    return Coalesce(*values_, *defaultValues_, index);
}

std::string CoalescedSettingsProvider::Get(std::int32_t index, std::string_view defaultValue) {
    return OrDefault(Get(index), defaultValue);
}

std::optional<std::string> CoalescedSettingsProvider::Get(std::string_view key) {
    return Coalesce(*values_, *defaultValues_, key);
}

std::string CoalescedSettingsProvider::Get(std::string_view key, std::string_view defaultValue) {
    return OrDefault(Get(key), defaultValue);
}

// Works like a left join followed by the unmatched right settings. Keys are compared exactly,
// including case.
std::vector<Setting> CoalescedSettingsProvider::Settings() {
    const std::vector<Setting> left = values_->Settings();
    const std::vector<Setting> right = defaultValues_->Settings();
    std::unordered_map<std::string, std::size_t> rightCount;
    for (const Setting& s : right) ++rightCount[s.Key];
    std::unordered_map<std::string, bool> leftKeys;
    std::vector<std::string> leftOrder;
    // The pointers refer to elements of the local list, which is const and outlives this map.
    std::unordered_map<std::string, std::vector<const Setting*>> leftByKey;
    for (const Setting& s : left) {
        if (leftKeys.emplace(s.Key, true).second) leftOrder.push_back(s.Key);
        leftByKey[s.Key].push_back(&s);
    }
    std::vector<Setting> result;
    for (const std::string& key : leftOrder) {
        const auto it = rightCount.find(key);
        // A key occurring twice on the left and three times on the right gives six entries, all
        // with left values. Without a match, the count of 1 keeps each left setting once.
        const std::size_t pairings = it == rightCount.end() ? 1 : it->second;
        for (const Setting* s : leftByKey[key])
            for (std::size_t i = 0; i < pairings; ++i) result.push_back(*s);
    }
    // Right settings with unmatched keys keep their order and their repeats.
    for (const Setting& s : right)
        if (!leftKeys.contains(s.Key)) result.push_back(s);
    return result;
}

}  // namespace Varnok::Services
