#pragma once
// A status layout is declared once, as a table of its fields: where each
// lies (byte, bits), the member it decodes into and the indicator it shows.
// The one table drives the constructor's decode, Format's encode and the
// indicators, so the three cannot drift apart.
//
// Format refuses, before it writes anything, bytes that end before the
// table's last byte and edited values that do not fit their bits (they would
// otherwise be cut silently into a different value). A field's encode may
// also leave its bits as they are (a device-owned bit, an absent value).
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include "endpoint/common/StatusIndicator.hpp"

namespace Varnok::Communication::Teskar::StatusFields {

// Fails with the array-index error when the bytes end before `length`.
void RequireLength(std::span<const std::uint8_t> data, std::size_t length);

// Fails with an out-of-range error naming `name` unless 0 <= value < 2^bits.
std::uint32_t Fit(std::int64_t value, std::uint8_t bits, const char* name);

template <class T>
requires std::is_enum_v<T> || std::integral<T> std::uint8_t FitBits(T value, std::uint8_t bits, const char* name) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::uint8_t>(
            Fit(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value)), bits, name));
    } else {
        return static_cast<std::uint8_t>(Fit(static_cast<std::int64_t>(value), bits, name));
    }
}

// 10^exponent; a register of ten or more dials rolls over beyond any 32-bit
// reading, so the result saturates at the largest unsigned 32-bit value.
std::uint32_t PowerOfTen(std::uint32_t exponent);

// A field without an indicator of its own.
inline constexpr StatusIndicator NoIndicator = static_cast<StatusIndicator>(0);

enum class Access : std::uint8_t {
    ReadWrite,
    // Reported by the device only: Format leaves the bit alone.
    ReadOnly,
    // Repeats a field of another byte: written, never read.
    WriteOnly,
};

// What a field's encode gives: the bits to write, or none to leave them.
struct Encoded {
    std::uint32_t Value = 0;
    bool Write = false;
};

// `Width` bits from bit `Shift` of byte `Byte`, within the one byte.
struct Bits {
    std::uint8_t Byte;
    std::uint8_t Shift;
    std::uint8_t Width;

    constexpr std::size_t End() const { return Byte + 1u; }
    constexpr std::uint8_t Mask() const { return static_cast<std::uint8_t>(((1u << Width) - 1u) << Shift); }
    std::uint32_t Read(std::span<const std::uint8_t> data, std::size_t at) const {
        return static_cast<std::uint32_t>((data[at + Byte] & Mask()) >> Shift);
    }
    void Write(std::span<std::uint8_t> data, std::size_t at, std::uint32_t value) const {
        auto& byte = data[at + Byte];
        byte = static_cast<std::uint8_t>((byte & ~Mask()) | ((value << Shift) & Mask()));
    }
};

// One bit, shown as `Indicator` when set.
template <class Owner>
struct Flag {
    bool Owner::*Member;
    Bits At;
    StatusIndicator Indicator = NoIndicator;
    Access Mode = Access::ReadWrite;

    constexpr std::size_t End() const { return At.End(); }
    template <class Layout>
    void Decode(Layout& layout, std::span<const std::uint8_t> data, std::size_t at) const {
        if (Mode != Access::WriteOnly) layout.*Member = At.Read(data, at) != 0;
    }
    template <class Layout>
    Encoded Encode(const Layout& layout, std::span<const std::uint8_t>, std::size_t) const {
        return {layout.*Member ? 1u : 0u, Mode != Access::ReadOnly};
    }
    template <class Layout>
    void Collect(const Layout& layout, std::vector<StatusIndicator>& indicators) const {
        if (Indicator != NoIndicator && layout.*Member) indicators.push_back(Indicator);
    }
};

template <class Owner>
constexpr Flag<Owner> FlagAt(bool Owner::*member, std::uint8_t byte, std::uint8_t bit,
                             StatusIndicator indicator = NoIndicator, Access mode = Access::ReadWrite) {
    return {member, {byte, bit, 1}, indicator, mode};
}

// An enumeration or unsigned number in its bits, refused when it does not fit
// them; a signed number is kept in two's complement.
template <class Owner, class T>
struct Number {
    T Owner::*Member;
    Bits At;
    const char* Name;

    constexpr std::size_t End() const { return At.End(); }
    template <class Layout>
    void Decode(Layout& layout, std::span<const std::uint8_t> data, std::size_t at) const {
        layout.*Member = static_cast<T>(At.Read(data, at));
    }
    template <class Layout>
    Encoded Encode(const Layout& layout, std::span<const std::uint8_t>, std::size_t) const {
        if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return {static_cast<std::make_unsigned_t<T>>(layout.*Member), true};
        } else {
            return {FitBits(layout.*Member, At.Width, Name), true};
        }
    }
    template <class Layout>
    void Collect(const Layout&, std::vector<StatusIndicator>&) const {}
};

template <class Owner, class T>
constexpr Number<Owner, T> NumberAt(T Owner::*member, std::uint8_t byte, std::uint8_t shift, std::uint8_t width,
                                    const char* name) {
    return {member, {byte, shift, width}, name};
}

// An unsigned number of `Count` whole bytes from `Byte`.
template <class Owner>
struct Word {
    std::uint32_t Owner::*Member;
    std::uint8_t Byte;
    std::uint8_t Count;
    bool BigEndian;
    const char* Name;

    constexpr std::size_t End() const { return std::size_t{Byte} + Count; }
    template <class Layout>
    void Decode(Layout& layout, std::span<const std::uint8_t> data, std::size_t at) const {
        std::uint32_t value = 0;
        for (std::uint8_t i = 0; i < Count; ++i) {
            const std::uint32_t byte = data[at + Byte + i];
            value |= byte << (8 * (BigEndian ? Count - 1 - i : i));
        }
        layout.*Member = value;
    }
    template <class Layout>
    Encoded Encode(const Layout& layout, std::span<const std::uint8_t>, std::size_t) const {
        const std::uint32_t value = layout.*Member;
        return {Count < 4 ? Fit(value, static_cast<std::uint8_t>(8 * Count), Name) : value, true};
    }
    void Write(std::span<std::uint8_t> data, std::size_t at, std::uint32_t value) const {
        for (std::uint8_t i = 0; i < Count; ++i) {
            data[at + Byte + i] = static_cast<std::uint8_t>(value >> (8 * (BigEndian ? Count - 1 - i : i)));
        }
    }
    template <class Layout>
    void Collect(const Layout&, std::vector<StatusIndicator>&) const {}
};

template <class Owner>
constexpr Word<Owner> BigEndianAt(std::uint32_t Owner::*member, std::uint8_t byte, std::uint8_t count,
                                  const char* name) {
    return {member, byte, count, true, name};
}

template <class Owner>
constexpr Word<Owner> LittleEndianAt(std::uint32_t Owner::*member, std::uint8_t byte, std::uint8_t count,
                                     const char* name) {
    return {member, byte, count, false, name};
}

// A value held in its bits as a code: `Code::Decode(bits)` gives the value,
// `Code::Encode(value, bits now)` the code to write or none to leave them,
// and refuses a value that has no code.
template <class Owner, class T, class Code>
struct Coded {
    T Owner::*Member;
    Bits At;

    constexpr std::size_t End() const { return At.End(); }
    template <class Layout>
    void Decode(Layout& layout, std::span<const std::uint8_t> data, std::size_t at) const {
        layout.*Member = Code::Decode(At.Read(data, at));
    }
    template <class Layout>
    Encoded Encode(const Layout& layout, std::span<const std::uint8_t> data, std::size_t at) const {
        const std::optional<std::uint32_t> code = Code::Encode(layout.*Member, At.Read(data, at));
        return {code.value_or(0), code.has_value()};
    }
    template <class Layout>
    void Collect(const Layout&, std::vector<StatusIndicator>&) const {}
};

template <class Code, class Owner, class T>
constexpr Coded<Owner, T, Code> CodedAt(T Owner::*member, std::uint8_t byte, std::uint8_t shift, std::uint8_t width) {
    return {member, {byte, shift, width}};
}

// The fields of one layout level, in the order their indicators are shown.
template <class... Field>
struct Table {
    std::tuple<Field...> Fields;
    // The bytes the fields need, from the table's first byte.
    std::size_t Length;

    using Prepared = std::array<Encoded, sizeof...(Field)>;

    template <class Layout>
    void Decode(Layout& layout, std::span<const std::uint8_t> data, std::size_t at = 0) const {
        RequireLength(data, at + Length);
        std::apply([&](const auto&... field) { (field.Decode(layout, data, at), ...); }, Fields);
    }

    // Every check of Format, before anything is written.
    template <class Layout>
    Prepared Encode(const Layout& layout, std::span<const std::uint8_t> data, std::size_t at = 0) const {
        RequireLength(data, at + Length);
        return std::apply([&](const auto&... field) { return Prepared{field.Encode(layout, data, at)...}; }, Fields);
    }

    void Write(const Prepared& encoded, std::span<std::uint8_t> data, std::size_t at = 0) const {
        std::apply(
            [&](const auto&... field) {
                std::size_t i = 0;
                (WriteOne(field, encoded[i++], data, at), ...);
            },
            Fields);
    }

    // Encodes this level, lets the base level format its own, then writes.
    template <class Layout, class FormatBase>
    void Format(Layout& layout, FormatBase formatBase, std::size_t at = 0) const {
        const Prepared encoded = Encode(layout, layout.RawData, at);
        formatBase();
        Write(encoded, layout.RawData, at);
    }

    template <class Layout>
    void Collect(const Layout& layout, std::vector<StatusIndicator>& indicators) const {
        std::apply([&](const auto&... field) { (field.Collect(layout, indicators), ...); }, Fields);
    }

private:
    template <class F>
    static void WriteOne(const F& field, const Encoded& encoded, std::span<std::uint8_t> data, std::size_t at) {
        if (!encoded.Write) return;
        if constexpr (requires { field.At; }) {
            field.At.Write(data, at, encoded.Value);
        } else {
            field.Write(data, at, encoded.Value);
        }
    }
};

template <class... Field>
constexpr Table<Field...> Fields(Field... fields) {
    std::size_t length = 0;
    ((length = fields.End() > length ? fields.End() : length), ...);
    return {{fields...}, length};
}

// An indicator shown for a member whose bits another table declares.
template <class Owner>
struct Shows {
    bool Owner::*Member;
    StatusIndicator Indicator;
};

template <class Layout, class Owner, std::size_t N>
void Collect(const std::array<Shows<Owner>, N>& shown, const Layout& layout, std::vector<StatusIndicator>& indicators) {
    for (const auto& row : shown) {
        if (layout.*(row.Member)) indicators.push_back(row.Indicator);
    }
}

}  // namespace Varnok::Communication::Teskar::StatusFields
