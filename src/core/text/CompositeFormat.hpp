#pragma once
// The composite format of the system's messages and logs: "{0}", "{1,-8}",
// "{0:X2}", "{{" and "}}", formatted in the invariant culture whatever the
// process locale.
//
// Supported: {index[,alignment][:format]}. Integers take D, X/x, N, F and G
// with an optional precision; floating-point values take F, N, G and R, the
// default being the shortest text that reads back as the same value. Dates
// without a format read "MM/dd/yyyy HH:mm:ss"; texts and flags ignore any
// format; a null argument formats as nothing. Custom numeric and date
// patterns ("0.00", "yyyy") are not supported and fail as invalid specifiers.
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
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
             !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>) FormatArg(T value) {
        if constexpr (std::is_signed_v<T>)
            emplace<std::int64_t>(value);
        else
            emplace<std::uint64_t>(value);
        integerSize_ = sizeof(T);
    }
    // A single-precision value keeps its own shortest text ("0.1", not "0.100000001490116").
    FormatArg(float value) : FormatValue(static_cast<double>(value)), single_(true) {}
    FormatArg(double value) : FormatValue(value) {}
    FormatArg(const char* value) {
        if (value != nullptr) emplace<std::string>(value);
    }
    FormatArg(std::string value) : FormatValue(std::move(value)) {}
    FormatArg(std::string_view value) : FormatValue(std::string(value)) {}
    FormatArg(const DateTime& value) : FormatValue(value) {}
    template <typename T>
    requires std::constructible_from<FormatArg, const T&> FormatArg(const std::optional<T>& value)
        : FormatArg(value ? FormatArg(*value) : FormatArg()) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }
    // Bytes of the integer type the value came from: a negative value in
    // hexadecimal is its two's complement at that width, as in "{0:X}" of -1
    // as a 32-bit number giving "FFFFFFFF".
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

// One argument alone, as "{0:format}" would give it (no alignment).
std::string FormatValueText(const FormatArg& arg, std::string_view format = {});

}  // namespace Text
}  // namespace Varnok
