/*
 * Gathers pointers to the reads held inside the batch's own records, so that callers can change
 * them in place; they stay valid while no record or reads list is replaced or resized.
 */
#include "devicedata/flows/BatchReads.hpp"

#include <memory>

#include "core/Exceptions.hpp"

namespace Varnok::Devices {

std::vector<Messages::Read*> BatchReads(Messages::DeviceMessageBatch& batch) {
    std::vector<Messages::Read*> reads;
    for (const auto& message : batch.messages) {
        if (!message || message->type != Messages::DeviceReads::Kind) continue;
        auto* record = dynamic_cast<Messages::DeviceReads*>(message.get());
        if (!record) continue;
        if (!record->reads) throw ArgumentNullException("source");
        for (auto& read : *record->reads) reads.push_back(&read);
    }
    return reads;
}

}  // namespace Varnok::Devices
