#pragma once
// One received key-length-value entry, the ordered list of a packet's
// entries with their acknowledgement readers, and the local builders of
// parameters.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/protocol/PelagonKey.hpp"
#include "platform/protocol/ValueAdds.hpp"

namespace Varnok::Pelagon {

class PelagonParameterList;

// An entry whose value runs past the payload (Key: its key), or whose key and
// length are themselves cut off (no Key).
class ParameterLengthMismatchException : public Exception {
public:
    explicit ParameterLengthMismatchException(std::optional<uint32_t> key = std::nullopt);
    std::optional<uint32_t> Key;
};

class PelagonParameter {
public:
    explicit PelagonParameter(IO::StreamFactory streamCreator);

    // Key and length width for ToRaw; none means 2.
    std::optional<uint8_t> KeyLength;
    uint16_t KeyValue = 0;
    uint16_t Length = 0;
    // The value in the frame's byte order; null when Length is 0.
    std::shared_ptr<IO::StreamBase> Data;
    IO::StreamFactory StreamCreator;

    bool HasData() const { return Data != nullptr && Length > 0; }
    // Key, length (KeyLength wide) and the first Length bytes of Data.
    std::vector<uint8_t> ToRaw() const;
    // The value from Data's current position as sub-key entries (u8 sub-key,
    // u8 length, value); a ParameterLengthMismatchException for a cut entry.
    PelagonParameterList ExtractSubKeys() const;
};

// Entries of a payload from the stream's position to its end: key and length
// keyLength bytes wide (1 or 2), values wrapped with streamCreator.
std::vector<std::shared_ptr<PelagonParameter>> UnpackData(IO::StreamBase& payload, int32_t keyLength,
                                                          const IO::StreamFactory& streamCreator);

struct KeyAcknowledge {
    uint16_t KeyValue = 0;
    uint16_t Status = 0;

    explicit KeyAcknowledge(IO::StreamBase& data);
    KeyAcknowledge(uint16_t keyValue, uint16_t status) : KeyValue(keyValue), Status(status) {}
    // Every whole 4-byte record from the stream's position on.
    static std::vector<KeyAcknowledge> Create(IO::StreamBase& data);
    bool IsFor(const PelagonKey& key) const { return key.Value() == KeyValue; }
};

struct DeferredKeyAcknowledge {
    uint16_t KeyValue = 0;
    uint16_t PollKey = 0;
    uint16_t MinWait = 0;
    uint16_t MaxWait = 0;

    explicit DeferredKeyAcknowledge(IO::StreamBase& data);
    bool IsFor(const PelagonKey& key) const { return key.Value() == KeyValue; }
};

// Appends sub-key entries (u8 sub-key, u8 length, value) to a local parameter's Data.
class PelagonSubKeyBuilder : public ValueAdds<PelagonSubKeyBuilder> {
public:
    explicit PelagonSubKeyBuilder(PelagonParameter& parameter) : parameter_(&parameter) {}
    using ValueAdds::Add;

    // A sub-key past 255 or a value past 255 bytes cannot be written in one
    // byte: ArgumentOutOfRangeException, nothing written.
    PelagonSubKeyBuilder& AddEntry(uint16_t key, const ValueWriter& writer, uint16_t length);
    const IO::StreamFactory& StreamCreator() const { return parameter_->StreamCreator; }

private:
    PelagonParameter* parameter_;
};

class PelagonParameterList : public ValueAdds<PelagonParameterList> {
public:
    using Parameters = std::vector<std::shared_ptr<PelagonParameter>>;

    PelagonParameterList() = default;
    explicit PelagonParameterList(Parameters parameters) : items_(std::move(parameters)) {}

    // The value of the one entry with that key, rewound to its start, so every
    // reader sees the value itself; null when no entry or several have the key.
    std::shared_ptr<IO::StreamBase> operator[](const PelagonKey& key) const;
    bool ContainsKey(uint16_t key) const;
    std::optional<KeyAcknowledge> GetKeyAcknowledge(uint16_t key);
    std::optional<DeferredKeyAcknowledge> GetDeferredKeyAcknowledge(uint16_t key);

    // Local parameters: little-endian, 2-byte keys.
    using ValueAdds::Add;
    PelagonParameterList& AddSubKey(uint16_t key, const std::function<void(PelagonSubKeyBuilder&)>& action);
    PelagonParameterList& AddEntry(uint16_t key, const ValueWriter& writer, uint16_t length);
    const IO::StreamFactory& StreamCreator() const;

    void push_back(std::shared_ptr<PelagonParameter> parameter) { items_.push_back(std::move(parameter)); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::shared_ptr<PelagonParameter>& at(std::size_t i) const { return items_.at(i); }
    Parameters::const_iterator begin() const { return items_.begin(); }
    Parameters::const_iterator end() const { return items_.end(); }

private:
    std::shared_ptr<PelagonParameter> NewLocal(uint16_t key);

    Parameters items_;
    std::optional<std::map<uint16_t, KeyAcknowledge>> keyAcknowledges_;
    std::optional<std::map<uint16_t, DeferredKeyAcknowledge>> deferredAcknowledges_;
};

}  // namespace Varnok::Pelagon
