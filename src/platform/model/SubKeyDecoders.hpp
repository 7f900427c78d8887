#pragma once
// A model's decoding table for a structured value: sub-key number to the
// reader that stores that sub-key in one of the model's optional members.
// Entries are visited in order (a repeated sub-key: the later wins); an
// unknown sub-key or one without a value is skipped.
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "core/collections/LazyDictionary.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/protocol/PelagonKey.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon::Model {

template <class M>
class SubKeyDecoders {
public:
    using Decoder = std::function<void(M&, IO::StreamBase&)>;

    // parentKey: the key whose values Map decodes.
    explicit SubKeyDecoders(const PelagonKey& parentKey)
        : parentKey_(parentKey.Value()), decoders_([](const uint16_t&) { return Ignore(); }) {}

    // The sub-key read as the member's own type.
    template <class T>
    SubKeyDecoders& Field(const PelagonKey& subKey, std::optional<T> M::*member) {
        return FieldAs<T>(subKey, member);
    }
    // The sub-key read as R, then stored in the member (R narrower or of another sign).
    template <class R, class T>
    SubKeyDecoders& FieldAs(const PelagonKey& subKey, std::optional<T> M::*member) {
        decoders_.Add(subKey.Value(),
                      [member](M& model, IO::StreamBase& s) { model.*member = static_cast<T>(Read<R>(s)); });
        return *this;
    }

    // A parameter of the parent key with a value: its sub-key entries from the
    // start; another key or an empty value maps nothing.
    void Map(const PelagonParameter* parameter, M& target) const {
        if (parameter == nullptr || parameter->KeyValue != parentKey_ || !parameter->HasData()) return;
        parameter->Data->SeekToBeginning();
        Decode(parameter->ExtractSubKeys(), target);
    }
    void Decode(const PelagonParameterList& entries, M& target) const {
        for (const auto& entry : entries) {
            if (!entry || !entry->HasData()) continue;
            entry->Data->SeekToBeginning();
            decoders_[entry->KeyValue](target, *entry->Data);
        }
    }

private:
    // The one shared do-nothing decoder of unknown sub-keys.
    static const Decoder& Ignore() {
        static const Decoder ignore = [](M&, IO::StreamBase&) {};
        return ignore;
    }

    template <class R>
    static R Read(IO::StreamBase& s) {
        if constexpr (std::is_same_v<R, uint8_t>)
            return s.ReadByte();
        else if constexpr (std::is_same_v<R, int8_t>)
            return static_cast<int8_t>(s.ReadByte());
        else if constexpr (std::is_same_v<R, int16_t>)
            return s.ReadInt16();
        else if constexpr (std::is_same_v<R, uint16_t>)
            return s.ReadUInt16();
        else if constexpr (std::is_same_v<R, uint32_t>)
            return s.ReadUInt32();
        else if constexpr (std::is_same_v<R, float>)
            return s.ReadSingle();
        else if constexpr (std::is_same_v<R, double>)
            return s.ReadDouble();
        else
            static_assert(sizeof(R) == 0, "no reader for this field type");
    }

    uint16_t parentKey_;
    Collections::LazyDictionary<uint16_t, Decoder> decoders_;
};

}  // namespace Varnok::Pelagon::Model
