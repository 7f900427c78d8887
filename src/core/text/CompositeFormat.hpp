#pragma once
// The run-time composite format of the system's messages and logs: "{0}",
// "{1,-8}", "{0:X2}", "{{" and "}}", whatever the process locale. Texts fixed
// at compile time are better written with fmt directly.
//
// An item is {index[,alignment][:specifier]}. Integers take D and X/x with an
// optional digit count (hexadecimal of a negative value is its two's
// complement at the width of its own type); floating-point values take F with
// an optional digit count, and otherwise show the shortest text that reads
// back as the same value; dates show "MM/dd/yyyy HH:mm:ss" and take no
// specifier; texts and flags ignore it; a null argument shows as nothing.
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/DateTime.hpp"

namespace Varnok {

using FormatValue = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, DateTime>;

// One argument of a composite format: a FormatValue that can be built from
// any integer, flag, floating-point value, text or date. Enumerations are not
// accepted: cast them to their number, which is how the messages show them.
class FormatArg : public FormatValue {
public:
    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool value) : FormatValue(value) {}
    FormatArg(char value) : FormatValue(std::string(1, value)) {}
    // Built in place, not emplaced over an empty value: the optimiser then sees no text alternative to destroy,
    // which it otherwise takes for one that may be uninitialised.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
             !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>) FormatArg(T value)
        : FormatValue(std::in_place_type<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>, value),
          integerSize_(sizeof(T)) {}
    // A single-precision value keeps its own shortest text ("0.1", not "0.100000001490116").
    FormatArg(float value) : FormatValue(static_cast<double>(value)), single_(true) {}
    FormatArg(double value) : FormatValue(value) {}
    FormatArg(const char* value) : FormatValue(value != nullptr ? FormatValue(std::string(value)) : FormatValue()) {}
    FormatArg(std::string value) : FormatValue(std::move(value)) {}
    FormatArg(std::string_view value) : FormatValue(std::string(value)) {}
    FormatArg(const DateTime& value) : FormatValue(value) {}
    template <typename T>
    requires std::constructible_from<FormatArg, const T&> FormatArg(const std::optional<T>& value)
        : FormatArg(value ? FormatArg(*value) : FormatArg()) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }
    // Bytes of the integer type the value came from.
    int IntegerSize() const { return integerSize_; }
    bool IsSingle() const { return single_; }

private:
    int integerSize_ = 8;
    bool single_ = false;
};

template <typename T>
concept FormatArgument = std::convertible_to<const T&, FormatArg>;

namespace Text {

// Fails with FormatException: "Input string was not in a correct format." for a
// malformed format text, "Index (zero based) must be greater than or equal to
// zero and less than the size of the argument list." for a missing argument,
// "Format specifier was invalid." for a specifier the argument cannot take.
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

template <FormatArgument... A>
std::string Format(std::string_view format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatComposite(format, std::span<const FormatArg>(list.data(), list.size()));
}

// FormatComposite, or when that fails, the format text followed by the
// arguments' texts joined with "," (a null argument reading "(null)"): what a
// log entry or an execution error keeps of a message that cannot be formatted.
std::string FormatCompositeOrJoin(std::string_view format, std::span<const FormatArg> args);

}  // namespace Text
}  // namespace Varnok
