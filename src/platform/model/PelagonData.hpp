#pragma once
// The base of every per-key model of the newer platform: bound to one key, it
// finds its parameter in a received packet, decodes it, and adds itself to
// read, program and pre-program requests.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/protocol/PelagonKey.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon::Model {

// A public property's value as the view models read it by name; monostate is absent.
using PropertyValue = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string>;
using PropertyVisitor = std::function<void(std::string_view name, const PropertyValue& value)>;

template <class T>
PropertyValue ToProperty(const T& value) {
    if constexpr (requires { value.has_value(); }) {
        if (!value.has_value()) return std::monostate{};
        return ToProperty(*value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<T>) {
        return ToProperty(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::uint64_t>(value);
    } else {
        return std::string(value);
    }
}

class PelagonData {
public:
    using Options = std::span<const std::any>;
    using ParameterPtr = std::shared_ptr<const PelagonParameter>;
    using PacketPtr = std::shared_ptr<const PelagonPacket>;

    explicit PelagonData(const PelagonKey& key);
    virtual ~PelagonData() = default;

    // Set once by the constructor. A model class's own static Key (the same key) hides it.
    PelagonKey Key;
    ParameterPtr Parameter;
    PacketPtr Packet;
    bool Locked = false;
    std::map<std::string, std::any> ExtraData;

    virtual bool IsValid() const { return isValid_; }
    virtual void Process(const PacketPtr& packet);
    virtual void ProcessParameters(const std::vector<ParameterPtr>& parameters);
    void ProcessParameters(const PelagonParameterList& parameters);
    virtual bool AppendReadBuilder(PelagonPacketBuilder& builder, Options options = {});
    virtual bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {});
    virtual bool AppendPreprogramReadBuilder(PelagonPacketBuilder& builder, Options options = {});

    // Every public property, computed ones included, in declaration order.
    virtual void VisitProperties(const PropertyVisitor& visit) const;
    // The property of that name; none when the model has no such property.
    std::optional<PropertyValue> GetProperty(std::string_view name) const;

    // The first parameter of the packet with that key value, or null.
    static ParameterPtr FindParameter(const PelagonPacket* packet, uint16_t keyValue);

    // Sets Locked on every model to whether lockedKeys holds its key value.
    static void ApplyLockState(std::span<PelagonData* const> models, std::span<const uint16_t> lockedKeys);

protected:
    virtual void ProcessParameter(const ParameterPtr& parameter);
    void SetIsValid(bool value) { isValid_ = value; }

    // The construction from a packet and from a parameter: called by a model's
    // constructor body, so that its own ProcessParameter runs.
    void ConstructFrom(const PacketPtr& packet, const std::function<void()>& beforeProcessing = {});
    void ConstructFrom(const ParameterPtr& parameter, const std::function<void()>& beforeProcessing = {});
    // Every parameter of the packet with this model's key, in packet order.
    void ProcessEveryParameter(const PacketPtr& packet);
    // The first parameter with this model's key (none when the packet lacks it).
    void ProcessFirstParameter(const PacketPtr& packet);

private:
    bool isValid_ = false;
};

}  // namespace Varnok::Pelagon::Model
