#pragma once
// Text turned into typed values without throwing on bad input (an absent
// result instead), the hexadecimal parsers used for typed-in bytes, and the
// small text utilities the CSV, logging and device-data code share.
//
// Text that may be missing is passed as std::optional<std::string_view>
// (std::nullopt for none); std::string, string views and literals convert
// to it. Parsing follows the invariant culture, whatever the process locale.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "core/text/DateText.hpp"

namespace Varnok {

VARNOK_FLAGS_ENUM(NumberStyles, std::int32_t,
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowLeadingSign = 4,
    AllowTrailingSign = 8,
    AllowParentheses = 16,
    AllowDecimalPoint = 32,
    AllowThousands = 64,
    AllowExponent = 128,
    AllowCurrencySymbol = 256,
    AllowHexSpecifier = 512,
    Integer = 7,
    HexNumber = 515,
    Number = 111,
    Float = 167,
    Currency = 383,
    Any = 511);

constexpr NumberStyles operator|(NumberStyles a, NumberStyles b) { return EnumText::Union(a, b); }
constexpr bool HasStyle(NumberStyles styles, NumberStyles flag) { return EnumText::HasAny(styles, flag); }

}  // namespace Varnok

namespace Varnok::StringExtensions {

using OptionalText = std::optional<std::string_view>;

inline constexpr std::string_view quote = "\"";
inline constexpr std::string_view escapedQuote = "\"\"";

// ---- hexadecimal input ----

// Bytes typed as hexadecimal text. "0x", double quotes, blanks and "-" are
// ignored anywhere; the pair "CK" (any case) stands for the low byte of the
// sum of the bytes since the start or the previous "CK". Fails with an
// argument error ("str") on empty text, an odd digit count or a pair that is
// not hexadecimal.
std::vector<std::uint8_t> FromHexString(std::string_view str);

// Bytes written as pairs of hexadecimal digits of either case and nothing
// else; none for an odd digit count or a pair that is not hexadecimal.
std::optional<std::vector<std::uint8_t>> FromHexPairs(std::string_view digits);

// One byte from "0x"-prefixed hexadecimal (at most two digits, else an
// argument error "Invalid hex string provided" on "s") or decimal text;
// none when the text is missing or does not parse.
std::optional<std::uint8_t> ToByte(OptionalText s);

// ---- conversions to optional values ----

bool HasValue(OptionalText str);
std::optional<bool> ToBoolean(OptionalText s);
std::optional<std::int16_t> ToInt16(OptionalText s);
std::optional<std::int32_t> ToInt32(OptionalText s);
std::optional<std::int64_t> ToInt64(OptionalText s);
std::optional<std::uint16_t> ToUInt16(OptionalText s);
std::optional<std::uint32_t> ToUInt32(OptionalText s);
// Fails with an argument error ("style") only on a style the platform rejects
// (an undefined bit, or the hexadecimal specifier mixed with anything but
// white space).
std::optional<std::uint32_t> ToUInt32(OptionalText s, NumberStyles style);
std::optional<double> ToDouble(OptionalText s);
std::optional<DateTime> ToDateTime(OptionalText s);
std::optional<DateTime> ToDateTime(OptionalText s, DateTimeStyles styles);
std::optional<DateTime> ToDateTimeExact(OptionalText s, std::string_view format);
std::optional<DateTime> ToDateTimeExact(OptionalText s, std::string_view format, DateTimeStyles styles);

// The value named (without regard to case) or numbered by `s`; a number is
// kept even when no member has it. A comma-separated list of names gives
// their members OR-ed together; that an enumeration which is no bit set
// accepts a list too is an extension, kept as the general parse has it.
// The zero value when it does not parse.
template <NamedEnum E>
E ToEnum(OptionalText s) {
    if (!s) return E{};
    return TryParseEnumValue<E>(*s, true).value_or(E{});
}

// Each comma-separated item that names (with regard to case) or numbers a
// member, in order; "0x" items are read as hexadecimal numbers.
template <NamedEnum E>
std::vector<E> ToListEnum(OptionalText s);

// ---- text utilities ----

// `source` cut to its first `length` characters; missing text stays missing.
std::optional<std::string> Truncate(OptionalText source, std::int32_t length);
// The empty text for missing or empty `s`, otherwise `s` without white space at either end.
std::string NullableTrim(OptionalText s);
// A double-quoted text loses its quotes and its doubled quotes become single;
// anything else is returned as it is. A lone double quote fails with an
// argument-out-of-range error.
std::string UnescapeCsv(std::string_view s);

// Joins with `delimiter`; an item holding the delimiter (trimmed, unless it is
// all blanks) is written in single quotes with its single quotes doubled.
template <std::ranges::input_range R>
requires std::convertible_to<std::ranges::range_reference_t<R>, std::string_view> std::string DelimitStrings(
    R&& strings, std::string_view delimiter);
std::string DelimitStrings(std::initializer_list<std::string_view> strings, std::string_view delimiter);

// Consecutive pieces of `chunkSize` characters (the last one shorter), made
// as the sequence is read.
class StringChunks;
// Fails with an argument-out-of-range error ("chunkSize") for a size below 1
// on a non-empty text.
StringChunks Chunk(OptionalText value, std::int32_t chunkSize);

// ---- implementation ----

namespace Detail {
std::string_view TrimWhite(std::string_view text);
std::optional<std::string> HexItemAsDecimal(std::string_view item);
void AppendDelimited(std::string& out, std::string_view item, std::string_view testDelimiter);
std::string_view TestDelimiter(std::string_view delimiter);
// Byte offset of the `count`-th character of UTF-8 text (its size when shorter).
std::size_t CharacterOffset(std::string_view text, std::size_t count);
}  // namespace Detail

template <NamedEnum E>
std::vector<E> ToListEnum(OptionalText s) {
    std::vector<E> result;
    if (!s) return result;
    std::string_view rest = *s;
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        std::optional<E> value;
        if (item.starts_with("0x")) {
            auto decimal = Detail::HexItemAsDecimal(item);
            value = TryParseEnum<E>(decimal ? std::string_view(*decimal) : item, false);
        } else {
            value = TryParseEnum<E>(item, false);
        }
        if (value) result.push_back(*value);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return result;
}

template <std::ranges::input_range R>
requires std::convertible_to<std::ranges::range_reference_t<R>, std::string_view> std::string DelimitStrings(
    R&& strings, std::string_view delimiter) {
    const std::string_view test = Detail::TestDelimiter(delimiter);
    std::string out;
    bool first = true;
    for (auto&& item : strings) {
        if (!first) out += delimiter;
        first = false;
        Detail::AppendDelimited(out, std::string_view(item), test);
    }
    return out;
}

class StringChunks {
public:
    class iterator {
    public:
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;

        iterator() = default;
        std::string operator*() const;
        iterator& operator++() {
            offset_ = next_;
            next_ = Advance(offset_);
            return *this;
        }
        iterator operator++(int) {
            iterator copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const iterator& o) const { return offset_ == o.offset_; }

    private:
        friend class StringChunks;
        iterator(const StringChunks* owner, std::size_t offset)
            : owner_(owner), offset_(offset), next_(Advance(offset)) {}
        std::size_t Advance(std::size_t offset) const;

        const StringChunks* owner_ = nullptr;
        std::size_t offset_ = 0;
        std::size_t next_ = 0;
    };

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, text_.size()); }
    bool empty() const { return text_.empty(); }

private:
    friend StringChunks Chunk(OptionalText value, std::int32_t chunkSize);
    StringChunks(std::string text, std::size_t chunkSize) : text_(std::move(text)), chunkSize_(chunkSize) {}

    std::string text_;
    std::size_t chunkSize_ = 1;
};

}  // namespace Varnok::StringExtensions
