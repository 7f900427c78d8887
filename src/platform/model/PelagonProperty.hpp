#pragma once
// Named, typed device properties read from the optional file
// "Properties.xml": each binds a key number to a display name and a value
// type, and reads its value from a key value stream or writes it to one.
//   <Properties><Property type="UInt16" name="Flow" key="0A 03" /></Properties>
#include <any>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/Exceptions.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "core/io/StreamBase.hpp"

namespace Varnok::Pelagon {

class PelagonProperty;
using PelagonPropertySet = Collections::LazyDictionary<uint32_t, std::shared_ptr<PelagonProperty>>;

class PelagonProperty {
public:
    static constexpr const char* FileName = "Properties.xml";

    virtual ~PelagonProperty() = default;

    uint32_t Key = 0;
    std::string KeyName;
    // Empty for none.
    std::any Value;
    std::string Type;

    // Reads Value from the stream, in the stream's byte order.
    virtual void Assign(IO::StreamBase& data) = 0;
    // Writes Value to the stream, in the stream's byte order.
    virtual void Populate(IO::StreamBase& data) = 0;

    // Value as T; InvalidCastException when it holds something else or nothing.
    template <class T>
    T Get() const {
        const T* value = std::any_cast<T>(&Value);
        if (value == nullptr) throw InvalidCastException();
        return *value;
    }

    // A new property for "string", "uint32" or "uint16" (any letter case);
    // none for an empty type or another.
    static std::shared_ptr<PelagonProperty> Create(std::string_view type);

    // The properties of `file`, else of Properties.xml in the user's Varnok
    // folder; empty when neither exists. A key not stored reads as a new
    // RawProperty of that key. An element that cannot be read is skipped;
    // a document that is not well-formed fails with XmlException. DTDs,
    // entities and the network are never consulted.
    static PelagonPropertySet Load(const std::filesystem::path& file);
    // The same over a document held in memory.
    static PelagonPropertySet LoadText(std::string_view document);

protected:
    PelagonProperty() = default;
};

class StringProperty final : public PelagonProperty {
public:
    void Assign(IO::StreamBase& data) override;
    void Populate(IO::StreamBase& data) override;
};

class UInt32Property final : public PelagonProperty {
public:
    UInt32Property() { Value = uint32_t{0}; }
    void Assign(IO::StreamBase& data) override;
    void Populate(IO::StreamBase& data) override;
};

class UInt16Property final : public PelagonProperty {
public:
    UInt16Property() { Value = uint16_t{0}; }
    void Assign(IO::StreamBase& data) override;
    void Populate(IO::StreamBase& data) override;
};

// A key the file does not describe: reads and writes nothing.
class RawProperty final : public PelagonProperty {
public:
    explicit RawProperty(uint32_t key) {
        Key = key;
        Type = "Raw";
    }
    void Assign(IO::StreamBase&) override {}
    void Populate(IO::StreamBase&) override {}
};

}  // namespace Varnok::Pelagon
