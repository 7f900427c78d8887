// The encoder register's message text as a cellular endpoint hands it over:
// parsing ends in a record or a format / out-of-range error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Exceptions.hpp"
#include "endpoint/cellular/ParsedEncoderRead.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const Varnok::Communication::Teskar::Cellular::ParsedEncoderRead read(
            std::string(reinterpret_cast<const char*>(data), size));
        if (read.LowTemperature.has_value() != (read.XLCD && read.Kavlo && read.EmptyPipe.has_value()))
            __builtin_trap();
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
