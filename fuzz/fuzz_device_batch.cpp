// A batch is outside input: any JSON text either reads as a batch or fails with
// one of the library's errors, and whatever reads writes back to a text that
// reads again to the same batch.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Exceptions.hpp"
#include "devicedata/messages/DeviceMessageBatch.hpp"

using Varnok::Devices::Messages::DeviceMessageBatch;
using Varnok::Devices::Messages::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    std::string written;
    try {
        written = DeviceMessageBatch(document).ToJsonText();
    } catch (const Varnok::Exception&) {
        return 0;
    }
    std::string again;
    try {
        again = DeviceMessageBatch::FromJsonText(written).ToJsonText();
    } catch (const Varnok::Exception& e) {
        std::fprintf(stderr, "written batch does not read back: %s\n%s\n", e.what(), written.c_str());
        std::abort();
    }
    if (again != written) {
        std::fprintf(stderr, "batch changed on a second round:\n%s\n%s\n", written.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
