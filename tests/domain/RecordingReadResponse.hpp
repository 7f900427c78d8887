#pragma once
// The read response's side the mappers write to: the parameters added and the
// models saved by key, for the domain's mapper tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/mapping/PelagonParameterMapper.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/ReadResponseList.hpp"
#include "platform/model/PelagonData.hpp"

namespace Varnok::Testing {

class RecordingReadResponse : public Ostrel::Mapping::IReadResponse {
public:
    using ParameterList = Ostrel::Model::ReadResponseList<std::shared_ptr<Ostrel::Model::DeviceParameter>>;

    ParameterList& Parameters() override { return parameters; }
    void SaveModel(uint16_t key, std::shared_ptr<Pelagon::Model::PelagonData> model) override {
        models[key] = std::move(model);
    }
    std::shared_ptr<Pelagon::Model::PelagonData> GetModel(uint16_t key) const override {
        const auto it = models.find(key);
        return it == models.end() ? nullptr : it->second;
    }
    template <class M>
    std::shared_ptr<M> Saved() const {
        return std::dynamic_pointer_cast<M>(GetModel(M::Key.Value()));
    }
    void Add(const std::shared_ptr<Ostrel::Model::DeviceParameter>& parameter) {
        if (parameter) parameters.push_back(parameter);
    }
    // "Name=Value" of each single-valued parameter, in order.
    std::vector<std::string> Values() const {
        std::vector<std::string> out;
        for (const auto& p : parameters) {
            const auto& value = static_cast<const Ostrel::Model::SingleDeviceParameter&>(*p).Value;
            out.push_back(*p->Name + "=" + value.value_or("(none)"));
        }
        return out;
    }

    ParameterList parameters;
    std::map<uint16_t, std::shared_ptr<Pelagon::Model::PelagonData>> models;
};

}  // namespace Varnok::Testing
