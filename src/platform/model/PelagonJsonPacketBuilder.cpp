/*
 * Turns a JSON command object into the bytes of one device packet. Each member name is split into
 * a key and a type, from which a command follows; CreateBuilder picks a set or get builder for it,
 * and that builder adds entries to the packet builder. Set values pass through a converter that
 * checks the text at once and returns a writer for the stream. A bad value raises FormatException
 * before the final Build call, so the caller never receives a partial packet.
 */
#include "platform/model/PelagonJsonPacketBuilder.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <map>

#include "core/DateTimeExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/DateText.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"

namespace Varnok::Pelagon {

namespace {

using Json = nlohmann::ordered_json;
using Converter = std::function<ValueWriter(const PelagonJsonKeyParser&)>;

// Key names that stand for a key number.
const std::map<std::string, uint16_t, std::less<>>& KeyNames() {
    // The transparent comparator lets find take a string_view without creating a string.
    static const std::map<std::string, uint16_t, std::less<>> names{{"DeviceSoftReset", 0x0027}};
    return names;
}

// Keys whose type does not depend on the member name.
const std::map<uint16_t, std::string>& FixedTypes() {
    static const std::map<uint16_t, std::string> types{{0x0027, "empty"}};
    return types;
}

std::optional<uint16_t> ParseKey(std::string_view keyPart) {
    // Names are tried before hexadecimal, so a listed name wins over its reading as digits.
    const auto named = KeyNames().find(keyPart);
    if (named != KeyNames().end()) return named->second;
    std::vector<uint8_t> bytes;
    try {
        // Key digits are hexadecimal: "17" is key 0x17, not seventeen. Text that is not
        // hexadecimal is reported as no key instead of an error, which leaves the caller to skip
        // or refuse the member.
        bytes = StringExtensions::FromHexString(keyPart);
    } catch (const Exception&) {
        return std::nullopt;
    }
    if (bytes.size() == 1) return bytes[0];
    // Two bytes are taken high byte first: "0130" gives 0x01 and 0x30, hence 0x0130. An empty or
    // longer key part is no key.
    if (bytes.size() == 2) return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return std::nullopt;
}

// A member's value as text: a JSON string's content, any other value its JSON text.
std::string MemberText(const Json& value) {
    // Nested objects become text here and are parsed again by ObjectOf, so a struct may be given
    // as a JSON object or as a string that contains one. The number 5 becomes "5" and null becomes
    // empty text. The replace handler keeps invalid UTF-8 from throwing during the dump.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Being noreturn lets callers go on as if the value were present, without a dummy return after the
// call.
[[noreturn]] void Refuse(const PelagonJsonKeyParser& member, std::string_view expected) {
    throw FormatException(fmt::format("The member \"{}\" has the value \"{}\", which is not {}.", member.KeyValue,
                                      member.Value, expected));
}

template <class T>
T Require(const std::optional<T>& value, const PelagonJsonKeyParser& member, std::string_view expected) {
    if (!value) Refuse(member, expected);
    return *value;
}

Json ParseJson(std::string_view text, const PelagonJsonKeyParser* member) {
    // The library's exception is turned into FormatException because that is the type Within
    // catches to add the enclosing member. A null member stands for the whole packet and selects
    // the other message.
    try {
        return Varnok::Text::ParseJson<Json>(text);
    } catch (const nlohmann::json::exception& ex) {
        if (member == nullptr)
            throw FormatException(fmt::format("The command packet is not valid JSON: {}", ex.what()));
        Refuse(*member, "valid JSON");
    }
}

Json ObjectOf(const PelagonJsonKeyParser& member) {
    Json value = ParseJson(member.Value, &member);
    if (!value.is_object()) Refuse(member, "a JSON object");
    return value;
}

ValueWriter TextWriter(const PelagonJsonKeyParser& member) {
    // The text is copied into the writer, which can outlive the parser it came from.
    return [text = member.Value](IO::StreamBase& s) { s.WriteString(text); };
}

// The writer of each value type. Each parses its text at once, so a value
// that does not parse stops the packet before anything is built.
const std::map<std::string, Converter, std::less<>>& TypeConverters() {
    static const std::map<std::string, Converter, std::less<>> converters = [] {
        const Converter toByte = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            std::optional<uint8_t> value;
            // ToByte can fail in two ways, by throwing and by returning no value; the catch and
            // Require turn both into the same refusal.
            try {
                value = StringExtensions::ToByte(m.Value);
            } catch (const ArgumentException&) {
                Refuse(m, "a byte");
            }
            const uint8_t byte = Require(value, m, "a byte");
            return [byte](IO::StreamBase& s) { s.WriteByte(byte); };
        };
        const Converter toSByte = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            // Parsed as 16 bits, then cut to the low byte, which keeps two's complement: -2 is
            // 0xFFFE and goes out as 0xFE.
            const auto value = Require(StringExtensions::ToInt16(m.Value), m, "a signed 16-bit number");
            return [value](IO::StreamBase& s) { s.WriteByte(static_cast<uint8_t>(value & 0xFF)); };
        };
        const Converter toInt16 = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            const auto value = Require(StringExtensions::ToInt16(m.Value), m, "a signed 16-bit number");
            return [value](IO::StreamBase& s) { s.WriteInt16(value); };
        };
        const Converter toUInt16 = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            const auto value = Require(StringExtensions::ToUInt16(m.Value), m, "an unsigned 16-bit number");
            return [value](IO::StreamBase& s) { s.WriteUInt16(value); };
        };
        const Converter toInt32 = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            const auto value = Require(StringExtensions::ToInt32(m.Value), m, "a signed 32-bit number");
            return [value](IO::StreamBase& s) { s.WriteInt32(value); };
        };
        const Converter toUInt32 = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            const auto value = Require(StringExtensions::ToUInt32(m.Value), m, "an unsigned 32-bit number");
            return [value](IO::StreamBase& s) { s.WriteUInt32(value); };
        };
        const Converter toHex = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            std::vector<uint8_t> bytes;
            try {
                bytes = StringExtensions::FromHexString(m.Value);
            } catch (const Exception&) {
                Refuse(m, "hexadecimal bytes");
            }
            // The bytes are written as they stand, with no length prefix from this writer.
            return [bytes = std::move(bytes)](IO::StreamBase& s) { s.Write(bytes); };
        };
        const Converter toDate = [](const PelagonJsonKeyParser& m) -> ValueWriter {
            const DateTime time = Require(Text::ParseDate(m.Value), m, "a date and time");
            // The conversion wraps past 2136 as the device's counter does; a
            // command asking for such a date would program another one.
            const DateTime utc = time.Kind() == DateTimeKind::Utc ? time : time.ToUniversalTime();
            // The seconds are compared before they are narrowed to 32 bits, since afterwards an
            // overflow could no longer be seen. A difference of 4294967295 seconds passes, and one
            // second more is refused.
            if ((utc - DateTimeExtensions::StartDateTime()).Ticks / TimeSpan::TicksPerSecond > UINT32_MAX)
                Refuse(m, "a date and time before 2136-02-07T06:28:16Z");
            const uint32_t seconds =
                DateTimeExtensions::CalculateSecondsDifference(time, DateTimeExtensions::StartDateTime());
            return [seconds](IO::StreamBase& s) { s.WriteUInt32(seconds); };
        };
        // Ignores the member's value without checking it; the key is still added to the packet,
        // with no bytes written for it.
        const Converter toNothing = [](const PelagonJsonKeyParser&) -> ValueWriter { return [](IO::StreamBase&) {}; };
        // Type names match by exact case. Aliases such as "byte" and "uint8" share one converter,
        // so a change to it affects both.
        return std::map<std::string, Converter, std::less<>>{
            {"byte", toByte},       {"uint8", toByte},    {"sbyte", toSByte}, {"int8", toSByte},  {"short", toInt16},
            {"int16", toInt16},     {"uint16", toUInt16}, {"int", toInt32},   {"int32", toInt32}, {"uint32", toUInt32},
            {"string", TextWriter}, {"str", TextWriter},  {"hex", toHex},     {"raw", toHex},     {"datetime", toDate},
            {"date", toDate},       {"empty", toNothing},
        };
    }();
    return converters;
}

// A type outside the table writes the value as text.
ValueWriter Convert(const PelagonJsonKeyParser& member) {
    // A misspelt type is therefore not reported: "unit16" with the value 5 sends the text "5", not
    // a number.
    const auto it = TypeConverters().find(member.Type);
    return it == TypeConverters().end() ? TextWriter(member) : it->second(member);
}

// Names the enclosing member in an error raised by one of its own members.
template <class F>
auto Within(const PelagonJsonKeyParser& parent, F&& action) {
    // Other exception types pass through unchanged. Nested calls append outward, so a message
    // names the innermost member first and its parents after it.
    try {
        return action();
    } catch (const FormatException& ex) {
        throw FormatException(fmt::format("{} (in the member \"{}\")", ex.what(), parent.KeyValue));
    }
}

// The fields' values one after another; a field's key number is not used,
// but a field without a valid name would silently drop its bytes.
ValueWriter StructWriter(const PelagonJsonKeyParser& member) {
    const Json fields = ObjectOf(member);
    std::vector<ValueWriter> writers;
    Within(member, [&] {
        // The ordered JSON type keeps the members in document order, and that is the byte order of
        // the struct. {"01_uint8": 5, "02_uint16": 7} writes one byte and then two, with no key
        // numbers between them.
        for (const auto& [name, value] : fields.items()) {
            PelagonJsonKeyParser field(name, MemberText(value));
            if (!field.IsValid())
                throw FormatException(
                    fmt::format("The field \"{}\" is not a valid member name (key_type).", field.KeyValue));
            writers.push_back(Convert(field));
        }
    });
    // The converted writers move into the returned closure, as the JSON object and the local
    // vector are gone by the time it runs.
    return [writers = std::move(writers)](IO::StreamBase& s) {
        for (const auto& write : writers) write(s);
    };
}

void FillSubKeys(PelagonSubKeyValueBuilder& subKeys, const Json& object, const PelagonJsonKeyParser& parent) {
    Within(parent, [&] {
        for (const auto& [name, value] : object.items()) {
            PelagonJsonKeyParser member(name, MemberText(value));
            // An invalid name is skipped here, whereas StructWriter refuses it: a sub-key carries
            // its own number, so leaving one out does not shift its neighbours. The test also has
            // to come before the dereference of Key below.
            if (!member.IsValid()) continue;
            subKeys.Add(*member.Key, member.Type == "struct" ? StructWriter(member) : Convert(member));
        }
    });
}

}  // namespace

// ---------------------------------------------------------------- member names

PelagonJsonKeyParser::PelagonJsonKeyParser(std::string keyValue, std::string value)
    : KeyValue(std::move(keyValue)), Value(std::move(value)) {
    // The parts are views into KeyValue, so nothing may change that string while they are in use.
    // The loop pushes before it tests for the end, which guarantees a parts[0] even for an empty
    // name.
    std::vector<std::string_view> parts;
    std::string_view rest = KeyValue;
    for (;;) {
        const auto split = rest.find('_');
        parts.push_back(Text::Ascii::TrimSpace(rest.substr(0, split)));
        if (split == std::string_view::npos) break;
        rest.remove_prefix(split + 1);
    }
    Key = ParseKey(parts[0]);
    // A fixed type outranks the suffix: "0027_read" gets the type "empty" and so becomes a set
    // command, not a get. For other keys the suffix counts when the name has exactly two parts;
    // "17_a_b" leaves Type at its initial value.
    const auto fixed = Key ? FixedTypes().find(*Key) : FixedTypes().end();
    if (fixed != FixedTypes().end())
        Type = fixed->second;
    else if (parts.size() == 2)
        Type = std::string(parts[1]);
    // Any type other than "read" and "update" means set, so "17_uint8" needs no separate command
    // word.
    CommandType = Type == "read" ? "get" : Type == "update" ? "update" : "set";
}

const std::vector<std::string>& PelagonJsonKeyParser::DirectlyMappedKeys() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, key] : KeyNames()) out.push_back(name);
        return out;
    }();
    return names;
}

// ---------------------------------------------------------------- builders

void SetParameterKeyBuilder::Process(PelagonPacketBuilder& builder) {
    const auto& member = keyParser_;
    if (!member.Key) return;
    const uint16_t key = *member.Key;
    if (member.Type == "subkey") {
        // Parsed before AddSubKey is called, so a value that is not an object is refused before an
        // entry is begun.
        const Json object = ObjectOf(member);
        builder.Parameters.AddSubKey(key, [&](PelagonSubKeyValueBuilder& s) { FillSubKeys(s, object, member); });
    } else if (member.Type == "struct") {
        builder.Parameters.Add(key, StructWriter(member));
    } else if (member.Type == "array") {
        const Json elements = ParseJson(member.Value, &member);
        if (!elements.is_array()) Refuse(member, "a JSON array");
        // All elements are checked before the first is added, so a bad one late in the array does
        // not leave earlier ones in the builder.
        for (const auto& element : elements)
            if (!element.is_object()) Refuse(member, "a JSON array of objects");
        // Each element becomes a separate parameter under the same key: three objects give three
        // entries, and an empty array gives none.
        for (const auto& element : elements)
            builder.Parameters.AddSubKey(key, [&](PelagonSubKeyValueBuilder& s) { FillSubKeys(s, element, member); });
    } else {
        builder.Parameters.Add(key, Convert(member));
    }
}

void GetParameterKeyBuilder::Process(PelagonPacketBuilder& builder) {
    // The empty writer supplies no value, so the entry just names the key to read; whatever value
    // the JSON member had is ignored.
    if (keyParser_.Key) builder.Parameters.AddEntry(*keyParser_.Key, ValueWriter{}, 0);
}

// ---------------------------------------------------------------- packets

std::unique_ptr<IKeyBuilder> PelagonJsonPacketBuilder::CreateBuilder(const PelagonJsonKeyParser& keyParser) {
    if (keyParser.CommandType == "set") return std::make_unique<SetParameterKeyBuilder>(keyParser);
    if (keyParser.CommandType == "get") return std::make_unique<GetParameterKeyBuilder>(keyParser);
    // An "update" command ends here: the caller gets null and adds nothing for that member.
    return nullptr;
}

std::vector<uint8_t> PelagonJsonPacketBuilder::Build(const std::string& deviceId, std::string_view msg) {
    // The null member makes a syntax error read as a fault of the whole packet, since no member
    // exists yet.
    return BuildJson(deviceId, ParseJson(msg, nullptr));
}

std::vector<uint8_t> PelagonJsonPacketBuilder::BuildJson(const std::string& deviceId,
                                                         const nlohmann::ordered_json& msg) {
    // Checked up front because items() also walks arrays, using the index as the name: the element
    // at index 10 would be taken for key 0x10.
    if (!msg.is_object()) throw FormatException("The command packet must be a JSON object.");
    PelagonPacketBuilder builder(deviceId, std::make_shared<CRC16IntegrityStrategy>());
    for (const auto& [name, value] : msg.items()) {
        PelagonJsonKeyParser keyParser(name, MemberText(value));
        // Members with an invalid name are passed over without an error, so the rest of the
        // command is still built.
        if (!keyParser.IsValid()) continue;
        const auto keyBuilder = CreateBuilder(keyParser);
        if (keyBuilder) keyBuilder->Process(builder);
    }
    return builder.Build();
}

}  // namespace Varnok::Pelagon
