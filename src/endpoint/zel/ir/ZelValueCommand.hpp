#pragma once
// Most Zel commands differ only in their codes and in how their value is
// written and read: each of those is one ZelValueCommand, named by an alias.
//
// A codec has `Value` (what Get returns), `Argument` (what Set takes),
// `Size` (the reply bytes Get needs at the least), `Read(body)` and
// `Write(body, value)`.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "core/DateTime.hpp"
#include "core/DateTimeExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// A command without a get or without a set code.
inline constexpr int32_t NoMessageType = -1;

// A command whose Get and Set take no leading key (a unit or an index).
struct NoKey {};

// Integers little-endian in their own width; enumerations as one byte; a
// bool as 1 or 0, read as true only for 1.
template <class T>
requires std::integral<T> || std::is_enum_v<T>
struct ZelValue {
    using Value = T;
    using Argument = T;
    static constexpr std::size_t Size = std::is_enum_v<T> ? 1 : sizeof(T);

    static T Read(const std::shared_ptr<IO::Stream>& body) {
        if constexpr (std::is_same_v<T, bool>) {
            return body->ReadByte() == 1;
        } else if constexpr (std::is_enum_v<T> || sizeof(T) == 1) {
            return static_cast<T>(static_cast<uint8_t>(body->ReadByte()));
        } else if constexpr (sizeof(T) == 2) {
            return static_cast<T>(IO::LittleEndianStream(*body).ReadUInt16());
        } else {
            static_assert(sizeof(T) == 4);
            return static_cast<T>(IO::LittleEndianStream(*body).ReadUInt32());
        }
    }

    static void Write(IO::StreamBase& body, T value) {
        if constexpr (std::is_same_v<T, bool>) {
            body.WriteByte(value ? 1 : 0);
        } else if constexpr (std::is_enum_v<T> || sizeof(T) == 1) {
            body.WriteByte(static_cast<uint8_t>(value));
        } else if constexpr (sizeof(T) == 2) {
            body.WriteUInt16(static_cast<uint16_t>(value));
        } else {
            body.WriteUInt32(static_cast<uint32_t>(value));
        }
    }
};

// A record read by its stream constructor and written by its WriteTo (or
// WriteToStream); Get needs MinimumLength reply bytes.
template <class T, std::size_t MinimumLength = 0>
struct ZelRecord {
    using Value = T;
    using Argument = const T&;
    static constexpr std::size_t Size = MinimumLength;

    static T Read(const std::shared_ptr<IO::Stream>& body) { return T(*body); }

    static void Write(IO::StreamBase& body, const T& value) {
        if constexpr (requires { value.WriteTo(body.BaseStream()); }) {
            value.WriteTo(body.BaseStream());
        } else {
            value.WriteToStream(body.BaseStream());
        }
    }
};

// Device time: u32 seconds since 2000-01-01 00:00:00 UTC. A time before
// that fails ("time") before anything is sent.
struct ZelDeviceTime {
    using Value = DateTime;
    using Argument = const DateTime&;
    static constexpr std::size_t Size = 4;

    static DateTime Read(const std::shared_ptr<IO::Stream>& body) {
        return DateTimeExtensions::FromVarnokTime(IO::LittleEndianStream(*body).ReadUInt32());
    }
    static void Write(IO::StreamBase& body, const DateTime& time) {
        body.WriteUInt32(DateTimeExtensions::CalculateSecondsDifference(time, DateTimeExtensions::StartDateTime()));
    }
};

// The reply body undecoded; Set sends the whole array.
struct ZelReplyBody {
    using Value = std::shared_ptr<IO::Stream>;
    using Argument = std::span<const uint8_t>;
    static constexpr std::size_t Size = 0;

    static Value Read(const std::shared_ptr<IO::Stream>& body) { return body; }
    static void Write(IO::StreamBase& body, std::span<const uint8_t> data) { body.Write(data); }
};

// u32 values up to the end of the body, without a count. A body that is not
// a whole number of them fails with "Invalid list length".
struct ZelUInt32List {
    using Value = std::vector<uint32_t>;
    using Argument = std::span<const uint32_t>;
    static constexpr std::size_t Size = 0;

    static Value Read(const std::shared_ptr<IO::Stream>& body) {
        if (body->Length() % 4 != 0) throw Exception("Invalid list length");
        IO::LittleEndianStream reader(*body);
        Value values;
        while (body->Position() < body->Length()) values.push_back(reader.ReadUInt32());
        return values;
    }
    static void Write(IO::StreamBase& body, std::span<const uint32_t> values) {
        for (const uint32_t value : values) body.WriteUInt32(value);
    }
};

// The exchange settings of a command, as a type: clang cannot yet take a
// class-type template argument with a default, and the fuzz build uses it.
struct OneAttempt {
    static constexpr ZelExchangeSettings Value{};
};
template <int32_t Count>
struct ReadAttempts {
    static constexpr ZelExchangeSettings Value{.ReadAttempts = Count};
};

// Get: the key (if any) as the body, the value decoded from the reply.
// Set: the key (if any) and the value as the body, the result byte returned.
// A code of NoMessageType leaves that operation out.
template <int32_t GetCode, int32_t SetCode, class Codec, class Key = NoKey, class ExchangeKind = OneAttempt>
class ZelValueCommand : protected ZelIRCommand {
    static constexpr ZelExchangeSettings Settings = ExchangeKind::Value;
    static constexpr bool Keyed = !std::is_same_v<Key, NoKey>;
    static constexpr bool PlainGet = GetCode != NoMessageType && !Keyed;
    static constexpr bool KeyedGet = GetCode != NoMessageType && Keyed;
    static constexpr bool PlainSet = SetCode != NoMessageType && !Keyed;
    static constexpr bool KeyedSet = SetCode != NoMessageType && Keyed;

public:
    using Value = typename Codec::Value;
    using Argument = typename Codec::Argument;
    static constexpr int32_t GetMessageType = GetCode;
    static constexpr int32_t SetMessageType = SetCode;

    explicit ZelValueCommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance())
        : ZelIRCommand(comLayer, clock) {}

    Value Get() requires PlainGet { return Codec::Read(Exchange(GetCode, Codec::Size, nullptr, Settings)); }

    Value Get(Key key) requires KeyedGet {
        return Codec::Read(Exchange(
            GetCode, Codec::Size, [key](IO::StreamBase& body) { ZelValue<Key>::Write(body, key); }, Settings));
    }

    SetResponse Set(Argument value) requires PlainSet {
        return ZelExchange::Set(
            comLayer, clock, SetCode, [&](IO::StreamBase& body) { Codec::Write(body, value); }, Settings);
    }

    SetResponse Set(Key key, Argument value) requires KeyedSet {
        return ZelExchange::Set(
            comLayer, clock, SetCode,
            [&](IO::StreamBase& body) {
                ZelValue<Key>::Write(body, key);
                Codec::Write(body, value);
            },
            Settings);
    }
};

// A one-shot action: its code without a body, the result byte returned.
template <int32_t Code>
class ZelActionCommand : protected ZelIRCommand {
public:
    static constexpr int32_t MessageType = Code;

    explicit ZelActionCommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance())
        : ZelIRCommand(comLayer, clock) {}

protected:
    SetResponse Send() const { return SetValue(Code); }
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
