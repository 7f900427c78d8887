#pragma once
// The register reads a batch carries, as both calculators walk them.
#include <vector>

#include "devicedata/messages/DeviceMessageBatch.hpp"
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices {

// Every read of the batch's "device_reads" records, in message order. Fails with an argument-null error
// ("source") on a record without a reads list, before the caller changes anything.
std::vector<Messages::Read*> BatchReads(Messages::DeviceMessageBatch& batch);

}  // namespace Varnok::Devices
