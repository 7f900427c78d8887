#pragma once
// Saves the key's decoded model in the response for the finalizers.
#include <memory>

#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

// T decodes itself from the parameter; an empty value still yields a model.
template <class T>
class SaveValueMapper : public IPelagonParameterMapper {
public:
    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        response.AddValue(std::make_shared<T>(parameter));
    }
};

}  // namespace Varnok::Ostrel::Mapping
