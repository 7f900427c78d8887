#pragma once
// Reaching a parameter's value and one sub-key entry of a composite value.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/io/MemoryStream.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon::Model::Detail {

// The parameter's value from its start; null when it has none.
inline IO::StreamBase* Rewound(const std::shared_ptr<const PelagonParameter>& parameter) {
    if (!parameter || !parameter->Data) return nullptr;
    parameter->Data->SeekToBeginning();
    return parameter->Data.get();
}

// The entry's value, rewound; an empty entry gives an empty stream (its
// single-byte read is 0xFF).
inline std::shared_ptr<IO::StreamBase> ValueOrEmpty(const PelagonParameter& entry) {
    auto value = entry.Data ? entry.Data : entry.StreamCreator(std::make_shared<IO::MemoryStream>());
    value->SeekToBeginning();
    return value;
}

// ValueOrEmpty of the one entry with that sub-key; null when the entry is
// missing or occurs more than once.
inline std::shared_ptr<IO::StreamBase> SubKeyValue(const PelagonParameterList& entries, uint16_t subKey) {
    std::shared_ptr<PelagonParameter> found;
    for (const auto& entry : entries) {
        if (entry->KeyValue != subKey) continue;
        if (found) return nullptr;
        found = entry;
    }
    return found ? ValueOrEmpty(*found) : nullptr;
}

}  // namespace Varnok::Pelagon::Model::Detail
