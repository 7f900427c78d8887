#pragma once
// The response form of the mapper: its per-key mappers add displayed
// parameters to a read response and save decoded models in its value store.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "domain/mapping/Mapper.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "domain/records/ReadResponseList.hpp"
#include "platform/model/PelagonData.hpp"

namespace Varnok::Ostrel::Mapping {

// What the mappers need of the view model's read response: its parameter
// list and its store of decoded models by key. The response implements it.
class IReadResponse {
public:
    virtual ~IReadResponse() = default;
    virtual Model::ReadResponseList<std::shared_ptr<Model::DeviceParameter>>& Parameters() = 0;
    // A later model for the same key replaces the earlier one.
    virtual void SaveModel(uint16_t key, std::shared_ptr<Pelagon::Model::PelagonData> model) = 0;
    virtual std::shared_ptr<Pelagon::Model::PelagonData> GetModel(uint16_t key) const = 0;
};

using IPelagonParameterMapper = IParameterMapper<IReadResponse>;
using IPelagonParameterFinalizer = IFinalizer<IReadResponse>;
using InlinePelagonParameterFinalizer = InlineFinalizer<IReadResponse>;

// One key value becomes one displayed parameter.
class SimplePelagonParameterMapper : public IPelagonParameterMapper {
public:
    SimplePelagonParameterMapper(Model::GroupAndOrder group, std::string name,
                                 std::function<std::string(IO::StreamBase&)> getValue, std::string valueType)
        : group(group), name(std::move(name)), getValue(std::move(getValue)), valueType(std::move(valueType)) {}
    void Map(const ParameterPtr& parameter, IReadResponse& response) override;

private:
    Model::GroupAndOrder group;
    std::string name;
    std::function<std::string(IO::StreamBase&)> getValue;
    std::string valueType;
};

class PelagonParameterMapper : public MapperBase<IReadResponse, PelagonParameterMapper> {
public:
    using MapperBase::Map;

    PelagonParameterMapper& AddParameter(const PelagonKey& key, Model::GroupAndOrder group, std::string name,
                                         std::function<std::string(IO::StreamBase&)> getValue, std::string valueType);
};

using SubKeyedPelagonParameterMapper = SubKeyedMapper<IReadResponse, PelagonParameterMapper>;

}  // namespace Varnok::Ostrel::Mapping
