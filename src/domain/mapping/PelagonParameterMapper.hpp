#pragma once
// The response form of the mapper: its per-key mappers add displayed
// parameters to a read response and save decoded models in its value store.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/mapping/Mapper.hpp"
#include "domain/records/DeviceAction.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "domain/records/Message.hpp"
#include "domain/records/ReadResponseList.hpp"
#include "platform/model/PelagonData.hpp"

namespace Varnok::Ostrel::Mapping {

// What the mappers and finalizers need of the view model's read response: its
// parameter and action lists, its device text and messages, and its store of
// decoded models by key. The response implements it.
class IReadResponse {
public:
    using DataPtr = std::shared_ptr<Pelagon::Model::PelagonData>;
    using ParameterList = Model::ReadResponseList<std::shared_ptr<Model::DeviceParameter>>;
    using ActionList = Model::ReadResponseList<std::shared_ptr<Model::DeviceAction>>;

    virtual ~IReadResponse() = default;
    virtual ParameterList& Parameters() = 0;
    virtual ActionList& Actions() = 0;
    virtual void SetDevice(std::string device) = 0;
    // A null message is ignored.
    virtual IReadResponse& AddMessage(const std::optional<Model::Message>& message) = 0;

    // Files the model under its own key, after those already there; null is ignored.
    virtual void AddValue(const DataPtr& model) = 0;
    // Every model filed under the key, in the order filed.
    virtual std::vector<DataPtr> SavedValues(const PelagonKey& key) const = 0;
    // Every model of every key: the keys in the order first filed, each key's in order.
    virtual std::vector<DataPtr> AllValues() const = 0;
    // Drops the key and everything filed under it.
    virtual void RemoveValues(const PelagonKey& key) = 0;

    // The first model filed under the key when it is a T; null otherwise.
    template <class T>
    std::shared_ptr<T> GetValue(const PelagonKey& key) const {
        const auto values = SavedValues(key);
        return values.empty() ? nullptr : std::dynamic_pointer_cast<T>(values.front());
    }
    // Every model filed under the key as a T; InvalidCastException for one that is not.
    template <class T>
    std::vector<std::shared_ptr<T>> GetValues(const PelagonKey& key) const {
        std::vector<std::shared_ptr<T>> result;
        for (const auto& data : SavedValues(key)) {
            auto value = std::dynamic_pointer_cast<T>(data);
            if (!value) throw InvalidCastException();
            result.push_back(std::move(value));
        }
        return result;
    }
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
