// "Settings.xml" is a file anyone with access to the user's folder can
// edit: any text must give settings or a clear error, never a crash or hang.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/Exceptions.hpp"
#include "core/services/FileSettingsProvider.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Varnok::Services::FileSettingsProvider::ParseDocument(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
