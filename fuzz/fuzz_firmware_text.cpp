// Firmware text files come from outside: every text must load, or fail with
// a clear error, and what loads must write out again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/Exceptions.hpp"
#include "core/io/JTagFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        // A window keeps the flat image small whatever addresses the text names.
        const Varnok::JTagFile file(in, 0x1000, 0x1FFFF);
        std::ostringstream text;
        file.Save(text);
        if (!file.Segments().empty() && file.Segments().size() <= 16) {
            Varnok::IO::MemoryStream flat;
            file.Write(flat, 0x1000);
            file.ReadString(file.Segments().front()->StartAddress);
        }
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
