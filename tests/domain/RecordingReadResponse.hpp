/*
 * Keeps in memory what mappers write to a read response, so that a test can inspect it afterwards.
 * Parameters and actions go into lists handed out by reference, while models go through AddValue
 * into a store grouped by key. Mappers can look a model up again and extend or replace it, and
 * tests reach the same objects through Saved or the public fields. Nothing is cleared between
 * reads, so a test that wants a clean state makes a new object.
 */
#pragma once
// The read response's side the mappers write to: the parameters and actions
// added, the device text and messages, and the models filed by key, for the
// domain's mapper tests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/mapping/PelagonParameterMapper.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/ReadResponseList.hpp"
#include "platform/model/PelagonData.hpp"

namespace Varnok::Testing {

class RecordingReadResponse : public Ostrel::Mapping::IReadResponse {
public:
    ParameterList& Parameters() override { return parameters; }
    ActionList& Actions() override { return actions; }
    void SetDevice(std::string name) override { device = std::move(name); }
    // An empty optional is dropped, so a mapper can pass on an optional message without testing it
    // first.
    RecordingReadResponse& AddMessage(const std::optional<Ostrel::Model::Message>& message) override {
        if (message) messages.push_back(*message);
        return *this;
    }

    // Files the model under its own Key: after earlier ones of an equal key, or in a new entry at
    // the end. Each key thus has one entry here, and keys keep the order in which they were first
    // filed. A null model is ignored.
    void AddValue(const DataPtr& model) override {
        if (!model) return;
        for (auto& [key, list] : store) {
            if (key == model->Key) {
                list.push_back(model);
                return;
            }
        }
        store.emplace_back(model->Key, std::vector<DataPtr>{model});
    }
    // Returns a copy of the list, so changing it leaves the store alone, though the models it
    // points to are shared. An unknown key gives an empty list.
    std::vector<DataPtr> SavedValues(const Pelagon::PelagonKey& key) const override {
        for (const auto& [filed, list] : store)
            if (filed == key) return list;
        return {};
    }
    std::vector<DataPtr> AllValues() const override {
        std::vector<DataPtr> all;
        for (const auto& entry : store) all.insert(all.end(), entry.second.begin(), entry.second.end());
        return all;
    }
    // Drops the whole entry, so a key filed again afterwards moves to the end of the store.
    void RemoveValues(const Pelagon::PelagonKey& key) override {
        std::erase_if(store, [&](const auto& entry) { return entry.first == key; });
    }

    template <class M>
    std::shared_ptr<M> Saved() const {
        return GetValue<M>(M::Key);
    }
    void Add(const std::shared_ptr<Ostrel::Model::DeviceParameter>& parameter) {
        if (parameter) parameters.push_back(parameter);
    }
    // "Name=Value" of each single-valued parameter, in order.
    std::vector<std::string> Values() const {
        std::vector<std::string> out;
        for (const auto& p : parameters) {
            const auto* single = dynamic_cast<const Ostrel::Model::SingleDeviceParameter*>(p.get());
            // Name must be set, since it is read without a check. A single parameter without a
            // value shows as "(none)", one of another kind as "(not single)".
            out.push_back(*p->Name + "=" + (single ? single->Value.value_or("(none)") : "(not single)"));
        }
        return out;
    }

    ParameterList parameters;
    ActionList actions;
    std::optional<std::string> device;
    std::vector<Ostrel::Model::Message> messages;
    std::vector<std::pair<Pelagon::PelagonKey, std::vector<DataPtr>>> store;
};

}  // namespace Varnok::Testing
