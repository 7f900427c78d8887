// Status bytes straight from a device or a radio packet: decoding must end in
// a layout or a clear error, and a decoded status must re-encode to bytes that
// decode to the same status.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Exceptions.hpp"
#include "endpoint/common/Status.hpp"

namespace {

using Varnok::Communication::Teskar::Status;

void Exercise(const std::shared_ptr<Status>& status) {
    (void)status->GetIndicators();
    (void)status->ToString();
    (void)status->EstimatedDials();
    (void)status->EstimatedRollover();
    const std::vector<std::uint8_t> once = status->ToArray();
    if (status->ToArray() != once) __builtin_trap();
    if (once.size() != status->RawData.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        auto status = Status::Parse(bytes);
        Exercise(status);
        auto again = Status::Parse(status->RawData);
        if (again->ToArray() != status->RawData) __builtin_trap();
    } catch (const Varnok::Exception&) {
    }
    try {
        Exercise(Status::Parse868(bytes));
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
