#pragma once
// A map that lists its entries in insertion order, except that a new key takes
// the slot most recently freed by a removal: the order in which the back end
// has always received exception messages and start times.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnok::Devices {

template <class V>
class SlotMap {
public:
    V* Find(const std::string& key) {
        for (auto& slot : slots)
            if (slot && slot->first == key) return &slot->second;
        return nullptr;
    }
    bool Contains(const std::string& key) { return Find(key) != nullptr; }

    void Set(const std::string& key, V value) {
        if (V* held = Find(key)) {
            *held = std::move(value);
            return;
        }
        if (!freed.empty()) {
            slots[freed.back()].emplace(key, std::move(value));
            freed.pop_back();
            return;
        }
        slots.emplace_back(std::in_place, key, std::move(value));
    }

    void Remove(const std::string& key) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] && slots[i]->first == key) {
                slots[i].reset();
                freed.push_back(i);
                return;
            }
        }
    }

    template <class F>
    void ForEach(F&& visit) const {
        for (const auto& slot : slots)
            if (slot) visit(slot->first, slot->second);
    }

private:
    std::vector<std::optional<std::pair<std::string, V>>> slots;
    std::vector<std::size_t> freed;
};

}  // namespace Varnok::Devices
