#pragma once
// Looking up one sub-key entry of a composite value.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/io/MemoryStream.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon::Model::Detail {

// The value of the one entry with that sub-key, rewound; an empty entry gives
// an empty stream (its single-byte read is 0xFF). Null when the entry is
// missing or occurs more than once.
inline std::shared_ptr<IO::StreamBase> SubKeyValue(const PelagonParameterList& entries, uint16_t subKey) {
    std::shared_ptr<PelagonParameter> found;
    for (const auto& entry : entries) {
        if (entry->KeyValue != subKey) continue;
        if (found) return nullptr;
        found = entry;
    }
    if (!found) return nullptr;
    if (!found->Data) return found->StreamCreator(std::make_shared<IO::MemoryStream>());
    found->Data->SeekToBeginning();
    return found->Data;
}

}  // namespace Varnok::Pelagon::Model::Detail
