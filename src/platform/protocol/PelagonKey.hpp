#pragma once
// A newer-platform key: its wire number and the key class it belongs to. A
// key of one class is never found through, nor equal to, a key of another,
// even with the same number. Each class is declared once from a list of
// (name, value) rows, in declaration order:
//
//   #define MY_KEYS(X, C) X(C, First, 0x01) X(C, Second, 0x02)
//   class MyKey : public PelagonKey { PELAGON_KEY_CLASS(MyKey, MY_KEYS) };
//   PELAGON_KEY_MEMBERS(MyKey, MY_KEYS)
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace Varnok::Pelagon {

struct PelagonKeyRow {
    std::string_view Name;
    uint16_t Value;
};

// One per key class: its name and its rows in declaration order.
struct PelagonKeyClass {
    std::string_view Name;
    std::span<const PelagonKeyRow> Rows;
};

class PelagonKey {
public:
    constexpr uint16_t Value() const { return value_; }
    constexpr operator uint16_t() const { return value_; }

    // Same class and same value.
    bool Equals(const PelagonKey& other) const { return class_ == other.class_ && value_ == other.value_; }
    std::size_t GetHashCode() const { return std::hash<const void*>()(class_) * 31u + value_; }

    // The member of class K with that exact name, or with that value (the
    // later-declared member for a value that stands twice); none otherwise.
    template <class K>
    static std::optional<K> FindValue(std::string_view name) {
        const auto row = FindRow(K::Class(), name);
        return row ? std::optional<K>(K(*row)) : std::nullopt;
    }
    template <class K>
    static std::optional<K> FindValue(uint16_t value) {
        return HasValue(K::Class(), value) ? std::optional<K>(K(value)) : std::nullopt;
    }

protected:
    constexpr PelagonKey(uint16_t value, const PelagonKeyClass& keyClass) : value_(value), class_(&keyClass) {}

private:
    static std::optional<uint16_t> FindRow(const PelagonKeyClass& keyClass, std::string_view name);
    static bool HasValue(const PelagonKeyClass& keyClass, uint16_t value);

    uint16_t value_;
    const PelagonKeyClass* class_;
};

// A present key compares its Value with the number; an absent key is neither
// equal nor unequal to any number.
template <class K>
bool KeyEquals(const std::optional<K>& key, uint16_t value) {
    return key && key->Value() == value;
}
template <class K>
bool KeyDiffers(const std::optional<K>& key, uint16_t value) {
    return key && key->Value() != value;
}

inline bool operator==(const PelagonKey& a, const PelagonKey& b) { return a.Equals(b); }

#define PELAGON_KEY_DECLARE(C, Name, V) static const C Name;
#define PELAGON_KEY_ROW(C, Name, V) PelagonKeyRow{#Name, V},
#define PELAGON_KEY_DEFINE(C, Name, V) inline constexpr C C::Name{V};
#define PELAGON_KEY_COUNT(C, Name, V) +1

// Inside the class body: the members, the conversions and the class table.
#define PELAGON_KEY_CLASS(C, LIST)                                                                             \
public:                                                                                                        \
    LIST(PELAGON_KEY_DECLARE, C)                                                                               \
    static constexpr std::array<PelagonKeyRow, 0 LIST(PELAGON_KEY_COUNT, C)> Rows{{LIST(PELAGON_KEY_ROW, C)}}; \
    static const PelagonKeyClass& Class() { return ClassRef(); }                                               \
    static std::optional<C> From(uint16_t value) { return PelagonKey::FindValue<C>(value); }                   \
    static std::optional<C> From(std::string_view name) { return PelagonKey::FindValue<C>(name); }             \
    bool Equals(const C& other) const { return Value() == other.Value(); }                                     \
                                                                                                               \
private:                                                                                                       \
    constexpr explicit C(uint16_t value) : PelagonKey(value, ClassRef()) {}                                    \
    static constexpr const PelagonKeyClass& ClassRef();                                                        \
    friend class PelagonKey;

#define PELAGON_KEY_MEMBERS(C, LIST)                                        \
    inline constexpr PelagonKeyClass C##_KeyClass{#C, C::Rows};             \
    constexpr const PelagonKeyClass& C::ClassRef() { return C##_KeyClass; } \
    LIST(PELAGON_KEY_DEFINE, C)

}  // namespace Varnok::Pelagon

template <>
struct std::hash<Varnok::Pelagon::PelagonKey> {
    std::size_t operator()(const Varnok::Pelagon::PelagonKey& key) const { return key.GetHashCode(); }
};
