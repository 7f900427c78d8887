/*
 * Turns an XML description of device properties into a set keyed by number, and moves property
 * values to and from streams. Load picks a file and LoadText takes text; both pass a reader to
 * Read, which walks the document once and hands each element named property, at whatever depth, to
 * ReadProperty. The set carries Missing as its fallback for keys that are not stored.
 */
#include "platform/model/PelagonProperty.hpp"

#include <optional>

#include "core/services/FileSettingsProvider.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/StringExtensions.hpp"
#include "core/xml/XmlReader.hpp"

namespace Varnok::Pelagon {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<PelagonProperty> Missing(const uint32_t& key) { return std::make_shared<RawProperty>(key); }

// The first two bytes of the hexadecimal text, big-endian; fewer fail.
uint32_t ParseKey(const std::optional<std::string>& text) {
    if (!text) throw ArgumentNullException("key");
    const auto bytes = StringExtensions::FromHexString(*text);
    if (bytes.size() < 2) throw ArgumentException("A property key needs two bytes.", "key");
    // The text "0A 03" gives 0x0A << 8 | 0x03 = 0x0A03; bytes after the second are ignored.
    return static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
}

void ReadProperty(const XmlReader& reader, PelagonPropertySet& properties) {
    const auto type = reader.GetAttribute("type");
    auto property = PelagonProperty::Create(type.value_or(""));
    if (!property) return;
    property->KeyName = reader.GetAttribute("name").value_or("");
    property->Key = ParseKey(reader.GetAttribute("key"));
    // Create returns nothing for an empty type, so type holds a value here.
    property->Type = *type;
    // Copied first, because the next call moves property away and the order in which its arguments
    // are evaluated is not fixed.
    const uint32_t key = property->Key;
    properties.Set(key, std::move(property));
}

PelagonPropertySet Read(XmlReader& reader) {
    PelagonPropertySet properties(&Missing);
    while (reader.Read()) {
        if (reader.NodeType() != XmlNodeType::Element) continue;
        if (!Text::Ascii::EqualsIgnoreCase(reader.Name(), "property")) continue;
        try {
            ReadProperty(reader, properties);
        } catch (const XmlException&) {
            // Malformed XML ends the whole load; it must not be swallowed below as if it were one
            // bad element.
            throw;
        } catch (const Exception&) {
            // one bad element (a key that is not two hexadecimal bytes) does not spoil the others
        }
    }
    return properties;
}

}  // namespace

std::shared_ptr<PelagonProperty> PelagonProperty::Create(std::string_view type) {
    if (Text::Ascii::EqualsIgnoreCase(type, "string")) return std::make_shared<StringProperty>();
    if (Text::Ascii::EqualsIgnoreCase(type, "uint32")) return std::make_shared<UInt32Property>();
    if (Text::Ascii::EqualsIgnoreCase(type, "uint16")) return std::make_shared<UInt16Property>();
    return nullptr;
}

PelagonPropertySet PelagonProperty::Load(const fs::path& file) {
    std::error_code error;
    fs::path chosen = file;
    // With the error code argument, a path that cannot be examined counts as no file instead of
    // throwing.
    if (file.empty() || !fs::is_regular_file(file, error)) {
        const auto folder = Services::SettingsFileLocation::UserFolder();
        if (!folder) return PelagonPropertySet(&Missing);
        chosen = *folder / FileName;
        if (!fs::is_regular_file(chosen, error)) return PelagonPropertySet(&Missing);
    }
    const auto reader = XmlReader::Create(chosen);
    return Read(*reader);
}

PelagonPropertySet PelagonProperty::LoadText(std::string_view document) {
    const auto reader = XmlReader::FromText(document);
    return Read(*reader);
}

void StringProperty::Assign(IO::StreamBase& data) { Value = data.ReadString(); }

void StringProperty::Populate(IO::StreamBase& data) {
    const auto* text = std::any_cast<std::string>(&Value);
    // An empty Value is written as an absent string, while a value of another type is refused.
    if (text == nullptr && Value.has_value()) throw InvalidCastException();
    data.WriteString(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

void UInt32Property::Assign(IO::StreamBase& data) { Value = data.ReadUInt32(); }
// The held type must be exactly uint32_t: a Value set to a plain int, or to nothing, throws before
// the write.
void UInt32Property::Populate(IO::StreamBase& data) { data.WriteUInt32(Get<uint32_t>()); }

void UInt16Property::Assign(IO::StreamBase& data) { Value = data.ReadUInt16(); }
void UInt16Property::Populate(IO::StreamBase& data) { data.WriteUInt16(Get<uint16_t>()); }

}  // namespace Varnok::Pelagon
