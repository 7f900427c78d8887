#pragma once
// A request described as one flat JSON object instead of code: each member
// names a key and how to encode its value ("0x0204_uint16": "300",
// "0x0E01_subkey": {"01_uint8": "5"}, "0x0204_read": ""), and the builder
// turns the object into the bytes of one CRC-16 packet.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace Varnok::Pelagon {

// One member name ("key_type") and its value text.
class PelagonJsonKeyParser {
public:
    PelagonJsonKeyParser(std::string keyValue, std::string value);

    std::optional<uint16_t> Key;
    // The member name unchanged.
    std::string KeyValue;
    std::string Type;
    std::string Value;
    // "get" for the type "read", "update" for "update", "set" for any other.
    std::string CommandType;

    bool IsValid() const { return Key.has_value() && !Type.empty(); }

    // The key names that stand for a key number; such a key has a fixed type.
    static const std::vector<std::string>& DirectlyMappedKeys();
};

class IKeyBuilder {
public:
    virtual ~IKeyBuilder() = default;
    virtual const PelagonJsonKeyParser& KeyParser() const = 0;
    virtual void Process(PelagonPacketBuilder& builder) = 0;
};

// Writes the member's value for its key. A number or a date that does not
// parse, or does not fit its field (a date past 2136), is refused with a
// FormatException naming the member, never written as 0 or cut.
class SetParameterKeyBuilder final : public IKeyBuilder {
public:
    explicit SetParameterKeyBuilder(PelagonJsonKeyParser keyParser) : keyParser_(std::move(keyParser)) {}
    const PelagonJsonKeyParser& KeyParser() const override { return keyParser_; }
    void Process(PelagonPacketBuilder& builder) override;

private:
    PelagonJsonKeyParser keyParser_;
};

// Asks for the member's key (a key without value).
class GetParameterKeyBuilder final : public IKeyBuilder {
public:
    explicit GetParameterKeyBuilder(PelagonJsonKeyParser keyParser) : keyParser_(std::move(keyParser)) {}
    const PelagonJsonKeyParser& KeyParser() const override { return keyParser_; }
    void Process(PelagonPacketBuilder& builder) override;

private:
    PelagonJsonKeyParser keyParser_;
};

class PelagonJsonPacketBuilder {
public:
    // Text that is not one JSON object fails with a FormatException; members
    // are taken in order, those without a valid name or a builder skipped.
    static std::vector<uint8_t> Build(std::string_view msg) { return Build(std::string(), msg); }
    // An empty device id writes no identifier entry.
    static std::vector<uint8_t> Build(const std::string& deviceId, std::string_view msg);
    // Exactly a JSON document (a template, so that text never converts to one).
    template <std::same_as<nlohmann::ordered_json> Json>
    static std::vector<uint8_t> Build(const Json& msg) {
        return BuildJson(std::string(), msg);
    }
    template <std::same_as<nlohmann::ordered_json> Json>
    static std::vector<uint8_t> Build(const std::string& deviceId, const Json& msg) {
        return BuildJson(deviceId, msg);
    }

    // The builder for a command type; none for one without ("update").
    static std::unique_ptr<IKeyBuilder> CreateBuilder(const PelagonJsonKeyParser& keyParser);

private:
    static std::vector<uint8_t> BuildJson(const std::string& deviceId, const nlohmann::ordered_json& msg);
};

}  // namespace Varnok::Pelagon
