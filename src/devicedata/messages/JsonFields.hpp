#pragma once
// The reading and writing rules shared by every device-data record, driven by
// one table of fields per record: the JSON name, the member and how it is read.
// Reading converts with culture-invariant rules; writing leaves out members
// that are none and writes date-times in the round-trip form "o".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Devices::Messages {

using Json = nlohmann::ordered_json;

enum class FieldRead {
    Plain,
    // A date-time read as text with the lenient parser: text that is no date gives none.
    DateText,
    // Written, never read.
    Never,
    // An optional integer that becomes 0 when absent or null.
    ZeroWhenNone,
    // A list mapped by member names without regard to case; absent or null gives none.
    Mapped,
    // An array of texts joined with "," (items holding a comma quoted), or else text.
    Codes,
};

template <class T, class M>
struct Field {
    std::string_view Name;
    M T::*Member;
    FieldRead How = FieldRead::Plain;
};

template <class T, class M>
constexpr Field<T, M> F(std::string_view name, M T::*member, FieldRead how = FieldRead::Plain) {
    return {name, member, how};
}

template <class... Fs>
constexpr std::tuple<Fs...> Fields(Fs... fields) {
    return {fields...};
}

namespace JsonRead {

// The member named exactly `name` (or without regard to case); null when absent.
const Json* Member(const Json& object, std::string_view name, bool ignoreCase = false);

std::optional<std::string> Text(const Json* value);
std::optional<std::int32_t> Int32(const Json* value);
std::optional<std::uint32_t> UInt32(const Json* value);
std::optional<double> Double(const Json* value);
std::optional<bool> Flag(const Json* value);
std::optional<DateTime> Date(const Json* value);
std::optional<DateTime> DateText(const Json* value);
std::optional<std::string> Codes(const Json* value);

// Fails with a conversion error when a required value is null.
[[noreturn]] void NullRequired(std::string_view name);
// The array of a list member; fails with the missing-argument error "source" when absent.
const Json& List(const Json* value);

}  // namespace JsonRead

namespace JsonWrite {
std::string Date(const DateTime& value);
// A number; NaN and the infinities as the texts "NaN", "Infinity" and "-Infinity".
Json Double(double value);
}  // namespace JsonWrite

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// A record writes its members into a JSON object.
template <class T>
concept JsonRecord = requires(const T& record, Json& out) {
    record.Write(out);
};

namespace Detail {

template <class V>
V Scalar(const Json* value, std::string_view name, FieldRead how, bool required) {
    std::optional<V> result;
    if (value && value->is_null()) {
        if (required) JsonRead::NullRequired(name);
        return V{};
    }
    if constexpr (std::is_same_v<V, std::string>) {
        result = how == FieldRead::Codes ? JsonRead::Codes(value) : JsonRead::Text(value);
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
        result = JsonRead::Int32(value);
    } else if constexpr (std::is_same_v<V, std::uint32_t>) {
        result = JsonRead::UInt32(value);
    } else if constexpr (std::is_same_v<V, double>) {
        result = JsonRead::Double(value);
    } else if constexpr (std::is_same_v<V, bool>) {
        result = JsonRead::Flag(value);
    } else if constexpr (std::is_same_v<V, DateTime>) {
        result = how == FieldRead::DateText ? JsonRead::DateText(value) : JsonRead::Date(value);
    } else {
        static_assert(sizeof(V) == 0, "no reading rule for this member type");
    }
    return result.value_or(V{});
}

template <class V>
std::optional<V> OptionalScalar(const Json* value, std::string_view name, FieldRead how) {
    if (!value || value->is_null()) return std::nullopt;
    if constexpr (std::is_same_v<V, std::string>) {
        return how == FieldRead::Codes ? JsonRead::Codes(value) : JsonRead::Text(value);
    } else if constexpr (std::is_same_v<V, DateTime>) {
        return how == FieldRead::DateText ? JsonRead::DateText(value) : JsonRead::Date(value);
    } else {
        return Scalar<V>(value, name, how, false);
    }
}

template <class Sub>
std::vector<Sub> Records(const Json& array, bool ignoreCase) {
    std::vector<Sub> list;
    for (const auto& element : array) {
        if (!element.is_object()) continue;
        if constexpr (std::is_constructible_v<Sub, const Json&, bool>)
            list.emplace_back(element, ignoreCase);
        else
            list.emplace_back(element);
    }
    return list;
}

template <class M>
void ReadMember(M& member, const Json* value, std::string_view name, FieldRead how) {
    if (how == FieldRead::Never) return;
    if constexpr (IsOptional<M>::value) {
        using V = typename M::value_type;
        if constexpr (IsVector<V>::value) {
            if (how == FieldRead::Mapped) {
                if (!value || value->is_null()) {
                    member.reset();
                    return;
                }
                member = Records<typename V::value_type>(JsonRead::List(value), true);
            } else {
                member = Records<typename V::value_type>(JsonRead::List(value), false);
            }
        } else if constexpr (requires { V::Read(value); }) {
            member.emplace(V::Read(value));
        } else {
            member = OptionalScalar<V>(value, name, how);
        }
    } else if constexpr (std::is_same_v<M, std::int32_t>) {
        if (how == FieldRead::ZeroWhenNone)
            member = OptionalScalar<std::int32_t>(value, name, how).value_or(0);
        else
            member = Scalar<std::int32_t>(value, name, how, true);
    } else {
        member = Scalar<M>(value, name, how, true);
    }
}

template <class V>
Json Value(const V& value) {
    if constexpr (std::is_same_v<V, DateTime>) {
        return JsonWrite::Date(value);
    } else if constexpr (JsonRecord<V>) {
        Json object = Json::object();
        value.Write(object);
        return object;
    } else if constexpr (IsVector<V>::value) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(Value(item));
        return array;
    } else if constexpr (std::is_same_v<V, double>) {
        return JsonWrite::Double(value);
    } else {
        return Json(value);
    }
}

template <class M>
void WriteMember(Json& out, std::string_view name, const M& member) {
    if constexpr (IsOptional<M>::value) {
        if (member) out[std::string(name)] = Value(*member);
    } else if constexpr (requires {
                             member.get();
                             *member;
                         }) {
        if (member) out[std::string(name)] = Value(*member);
    } else {
        out[std::string(name)] = Value(member);
    }
}

}  // namespace Detail

// Reads every field of the table from `object`, in table order.
template <class R, class... Fs>
void ReadFields(R& record, const Json& object, const std::tuple<Fs...>& fields, bool ignoreCase = false) {
    std::apply(
        [&](const auto&... field) {
            (Detail::ReadMember(record.*(field.Member), JsonRead::Member(object, field.Name, ignoreCase), field.Name,
                                field.How),
             ...);
        },
        fields);
}

// Writes every field that is not none, in table order.
template <class R, class... Fs>
void WriteFields(const R& record, Json& out, const std::tuple<Fs...>& fields) {
    std::apply([&](const auto&... field) { (Detail::WriteMember(out, field.Name, record.*(field.Member)), ...); },
               fields);
}

// Fails with a conversion error unless `json` is an object.
const Json& RequireObject(const Json& json);

}  // namespace Varnok::Devices::Messages
