#pragma once
// Collects every parameter of one key into a single model: each parameter
// describes one channel of it.
#include <memory>
#include <vector>

#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

template <class T>
class ChannelMapper : public IPelagonParameterMapper {
public:
    explicit ChannelMapper(const PelagonKey& key) : Key(key) {}

    PelagonKey Key;

    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        auto model = response.GetValue<T>(Key);
        const bool created = !model;
        if (created) model = std::make_shared<T>();
        model->ProcessParameters(std::vector<typename T::ParameterPtr>{parameter});
        if (created) response.AddValue(model);
    }
};

}  // namespace Varnok::Ostrel::Mapping
