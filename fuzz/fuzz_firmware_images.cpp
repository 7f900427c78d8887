// Image files from a firmware package: the first byte picks the parser, the
// rest is the file. Parsing ends in a record whose image lies within the file,
// or a format error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Exceptions.hpp"
#include "endpoint/firmware/BootloaderFileParsers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Varnok::Communication::Teskar::Firmware;
    if (size == 0) return 0;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    try {
        std::unique_ptr<BootloaderFile> parsed;
        if (data[0] & 1) {
            parsed = GwbinBootloaderFileParser().Parse(file);
            if (parsed->Data->Length() != parsed->Get<std::uint16_t>("ByteCount")) __builtin_trap();
        } else {
            parsed = FwbinBootloaderFileParser().Parse(file);
        }
        if (parsed->Data->Length() > static_cast<std::int64_t>(file.size())) __builtin_trap();
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
