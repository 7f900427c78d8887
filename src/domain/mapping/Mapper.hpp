#pragma once
// Table-driven request building and reply mapping for newer-platform reads:
// keys are registered once with a request builder and a per-key mapper; a
// mapper then builds the request for all of them and walks every reply.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Ostrel::Mapping {

using Pelagon::PelagonKey;
using Pelagon::PelagonPacket;
using Pelagon::PelagonPacketBuilder;
using Pelagon::PelagonParameter;
// Parameters are shared, so that a model built from one may keep it.
using ParameterPtr = std::shared_ptr<const PelagonParameter>;

template <class T>
class IParameterMapper {
public:
    virtual ~IParameterMapper() = default;
    virtual void Map(const ParameterPtr& parameter, T& target) = 0;
};

template <class T>
class IFinalizer {
public:
    virtual ~IFinalizer() = default;
    virtual void Finalize(T& target) = 0;
};

namespace Detail {

// A parameter has data when its value is present and not empty; mapping reads it from the start.
inline IO::StreamBase* RewoundData(const ParameterPtr& parameter) {
    if (!parameter || !parameter->HasData()) return nullptr;
    parameter->Data->SeekToBeginning();
    return parameter->Data.get();
}

}  // namespace Detail

template <class T, class V>
class ParameterMapper : public IParameterMapper<T> {
public:
    ParameterMapper(std::function<V(IO::StreamBase&)> getValue, std::function<void(T&, V)> setValue)
        : getValue(std::move(getValue)), setValue(std::move(setValue)) {}
    void Map(const ParameterPtr& parameter, T& target) override {
        if (auto* data = Detail::RewoundData(parameter)) setValue(target, getValue(*data));
    }

private:
    std::function<V(IO::StreamBase&)> getValue;
    std::function<void(T&, V)> setValue;
};

template <class T, class M>
class ModelMapper : public IParameterMapper<T> {
public:
    ModelMapper(std::function<M(const ParameterPtr&)> getModel, std::function<void(T&, M)> setValue)
        : getModel(std::move(getModel)), setValue(std::move(setValue)) {}
    void Map(const ParameterPtr& parameter, T& target) override {
        if (Detail::RewoundData(parameter)) setValue(target, getModel(parameter));
    }

private:
    std::function<M(const ParameterPtr&)> getModel;
    std::function<void(T&, M)> setValue;
};

template <class T>
class InlineFinalizer : public IFinalizer<T> {
public:
    explicit InlineFinalizer(std::function<void(T&)> action) : action(std::move(action)) {}
    void Finalize(T& target) override {
        if (action) action(target);
    }

private:
    std::function<void(T&)> action;
};

// Maps the sub-keys of a composite key through a nested mapper (Nested is the
// mapper's own form); the nested finalizers run once per composite parameter.
template <class T, class Nested>
class SubKeyedMapper : public IParameterMapper<T> {
public:
    explicit SubKeyedMapper(std::shared_ptr<Nested> subMapper) : subMapper(std::move(subMapper)) {}
    void Map(const ParameterPtr& parameter, T& target) override {
        if (Detail::RewoundData(parameter)) subMapper->Map(parameter->ExtractSubKeys(), target);
    }

private:
    std::shared_ptr<Nested> subMapper;
};

// The registration and mapping rules both forms share. Self is the concrete
// form, so that a sub-mapper is of the same form as its parent.
template <class T, class Self>
class MapperBase {
public:
    using RequestBuilder = std::function<void(PelagonPacketBuilder&)>;
    using PerKeyMapper = std::shared_ptr<IParameterMapper<T>>;

    // The primitive every registration ends in: a later mapper for the same
    // key value replaces the earlier one, but both builders stay.
    Self& AddMapper(const PelagonKey& key, RequestBuilder builder, PerKeyMapper map) {
        mapper[key.Value()] = map;
        builders.push_back(std::move(builder));
        if (auto finalizer = std::dynamic_pointer_cast<IFinalizer<T>>(map)) finalizers.push_back(std::move(finalizer));
        return self();
    }
    Self& AddMapper(const PelagonKey& key, PerKeyMapper map) { return AddMapper(key, KeyOnly(key), std::move(map)); }
    Self& AddSubMapper(const PelagonKey& key, const std::function<void(Self&)>& builder) {
        auto nested = std::make_shared<Self>();
        builder(*nested);
        return AddMapper(key, std::make_shared<SubKeyedMapper<T, Self>>(std::move(nested)));
    }
    // Requests the cells with TableReadCommand; the reply comes as TableReadResponse.
    Self& AddTable(uint8_t tableId, uint8_t startRow, uint8_t startCol, uint8_t endRow, uint8_t endCol,
                   PerKeyMapper map) {
        const RequestBuilder request = [=](PelagonPacketBuilder& packet) {
            packet.Parameters.Add(Pelagon::PelagonExtendedKey::TableReadCommand.Value(),
                                  Pelagon::ValueWriter([=](IO::StreamBase& s) {
                                      s.WriteByte(tableId).WriteByte(startRow).WriteByte(startCol);
                                      s.WriteByte(endRow).WriteByte(endCol);
                                  }));
        };
        return AddMapper(Pelagon::PelagonExtendedKey::TableReadResponse, request, std::move(map));
    }
    Self& AddFinalizer(std::function<void(T&)> fin) {
        finalizers.push_back(std::make_shared<InlineFinalizer<T>>(std::move(fin)));
        return self();
    }

    // Full width, little-endian, CRC-32, with every registered request in order.
    std::unique_ptr<PelagonPacketBuilder> BuildRequest() const {
        auto packet = std::make_unique<PelagonPacketBuilder>(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
        for (const auto& builder : builders) builder(*packet);
        return packet;
    }

    // Parameters of unregistered keys are skipped; a key that occurs twice is
    // mapped twice; the finalizers run afterwards, also for an empty reply.
    template <class Range>
    void Map(const Range* parameters, T& target) const {
        if (parameters == nullptr) throw ArgumentNullException("parameters");
        for (const auto& parameter : *parameters) {
            if (!parameter) continue;
            const auto it = mapper.find(parameter->KeyValue);
            if (it != mapper.end()) it->second->Map(parameter, target);
        }
        for (const auto& finalizer : finalizers) finalizer->Finalize(target);
    }
    template <class Range>
    void Map(const Range& parameters, T& target) const {
        Map(&parameters, target);
    }

protected:
    static RequestBuilder KeyOnly(const PelagonKey& key) {
        return [key](PelagonPacketBuilder& packet) { packet.Parameters.Add(key); };
    }

private:
    Self& self() { return static_cast<Self&>(*this); }

    std::map<uint16_t, PerKeyMapper> mapper;
    std::vector<RequestBuilder> builders;
    std::vector<std::shared_ptr<IFinalizer<T>>> finalizers;
};

// The generic form: maps reply parameters into an object of type T.
template <class T>
class Mapper : public MapperBase<T, Mapper<T>> {
public:
    using MapperBase<T, Mapper<T>>::Map;

    template <class V>
    Mapper& AddParameter(const PelagonKey& key, std::function<V(IO::StreamBase&)> getValue,
                         std::function<void(T&, V)> setValue) {
        return this->AddMapper(key, std::make_shared<ParameterMapper<T, V>>(std::move(getValue), std::move(setValue)));
    }
    template <class M>
    Mapper& AddModel(const PelagonKey& key, std::function<M(const ParameterPtr&)> getModel,
                     std::function<void(T&, M)> setModel) {
        return this->AddMapper(key, std::make_shared<ModelMapper<T, M>>(std::move(getModel), std::move(setModel)));
    }
    void Map(const PelagonPacket& packet, T& response) const { this->Map(packet.Parameters, response); }
};

template <class T>
using SubKeyedParameterMapper = SubKeyedMapper<T, Mapper<T>>;

}  // namespace Varnok::Ostrel::Mapping
