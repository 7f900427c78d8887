#pragma once
// The value of a programmable item with its limits, input mask, unit and
// selectable values. ProgrammableItemValue<> is the member-less base every
// typed value derives from; an item holds its values through it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "domain/json/JsonValues.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "viewmodel/response/PolymorphicWriteOnlyJsonConverter.hpp"

namespace Varnok::Ostrel::ViewModel {

// A number or a text of any type, written as that number or text; a float
// in the fewest digits that read back as the same float.
using ItemScalar = std::variant<std::int32_t, std::uint32_t, std::int64_t, float, double, std::string>;
// One on-change rule: names to values of any kind, in the order added.
using OnChangeRule = Model::UntypedMap;

namespace Detail {
JsonValue ScalarJson(const ItemScalar& value);

template <class T>
JsonValue ValueJson(const T& value) {
    if constexpr (requires { value.has_value(); }) {
        return value ? ValueJson(*value) : JsonValue(nullptr);
    } else if constexpr (std::is_same_v<T, float>) {
        return Domain::JsonValues::Float(value);
    } else {
        return JsonValue(value);
    }
}
}  // namespace Detail

class ProgrammableItemUnit {
public:
    ProgrammableItemUnit() = default;
    ProgrammableItemUnit(std::string unitName, std::int32_t unitCode)
        : UnitName(std::move(unitName)), UnitCode(unitCode) {}

    std::optional<std::string> UnitName;
    // For volume-based units the number of the volume unit.
    std::int32_t UnitCode = 0;

    JsonValue ToJson() const;
    bool operator==(const ProgrammableItemUnit&) const = default;
};

template <class T>
class ProgrammableItemSelection {
public:
    ProgrammableItemSelection(T value, std::optional<std::string> description)
        : Value(std::move(value)), Description(std::move(description)) {}

    T Value;
    std::optional<std::string> Description;

    JsonValue ToJson() const {
        JsonValue json = JsonValue::object();
        json["Value"] = Detail::ValueJson(Value);
        json["Description"] = Detail::ValueJson(Description);
        return json;
    }
};

template <class T = void>
class ProgrammableItemValue;

template <>
class ProgrammableItemValue<void> {
public:
    ProgrammableItemValue() = default;
    virtual ~ProgrammableItemValue() = default;

    // The members of the run-time kind; the base has none.
    virtual JsonValue ToJson() const { return JsonValue::object(); }
};

using ProgrammableItemValuePtr = std::shared_ptr<ProgrammableItemValue<>>;

// T: std::int32_t, std::uint32_t, double, std::optional<std::string> or bool.
template <class T>
class ProgrammableItemValue : public ProgrammableItemValue<void> {
public:
    ProgrammableItemValue() = default;

    std::optional<std::string> Id;
    T Value{};
    // "number" or "string".
    std::optional<std::string> ValueType;
    std::optional<ItemScalar> DisplayValue;
    bool Locked = false;
    std::optional<ItemScalar> MinValue;
    // Exclusive: the value must be greater.
    std::optional<ItemScalar> OpenMinValue;
    std::optional<ItemScalar> MaxValue;
    std::optional<ItemScalar> DefaultValue;
    std::optional<std::string> Mask;
    std::optional<std::int32_t> Decimals;
    std::optional<ProgrammableItemUnit> Unit;
    std::optional<std::vector<ProgrammableItemSelection<T>>> Selections;
    std::optional<std::vector<OnChangeRule>> OnChange;
    std::optional<std::string> RangeError;

    // Value and Locked always; the others only when set.
    JsonValue ToJson() const override {
        JsonValue json = JsonValue::object();
        auto scalar = [&](const char* name, const std::optional<ItemScalar>& value) {
            if (value) json[name] = Detail::ScalarJson(*value);
        };
        if (Id) json["Id"] = *Id;
        json["Value"] = Detail::ValueJson(Value);
        if (ValueType) json["ValueType"] = *ValueType;
        scalar("DisplayValue", DisplayValue);
        json["Locked"] = Locked;
        scalar("MinValue", MinValue);
        scalar("OpenMinValue", OpenMinValue);
        scalar("MaxValue", MaxValue);
        scalar("DefaultValue", DefaultValue);
        if (Mask) json["Mask"] = *Mask;
        if (Decimals) json["Decimals"] = *Decimals;
        if (Unit) json["Unit"] = Unit->ToJson();
        if (Selections) {
            JsonValue list = JsonValue::array();
            for (const auto& selection : *Selections) list.push_back(selection.ToJson());
            json["Selections"] = std::move(list);
        }
        if (OnChange) json["OnChange"] = *OnChange;
        if (RangeError) json["RangeError"] = *RangeError;
        return json;
    }
};

template <>
struct PolymorphicWriter<ProgrammableItemValue<>> {
    static JsonValue Write(const ProgrammableItemValue<>& value, const JsonForm&) { return value.ToJson(); }
};

}  // namespace Varnok::Ostrel::ViewModel
