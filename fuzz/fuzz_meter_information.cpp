// Encoder text from a device: every meter information field decodes or is
// invalid, never a crash. Byte 0 picks the technology; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/Exceptions.hpp"
#include "domain/meter/VarnokSensusMField.hpp"

using Varnok::Devices::VarnokSensusMField;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        std::optional<VarnokSensusMField> field;
        switch (data[0] % 3) {
            case 0: field.emplace(text); break;
            case 1: field.emplace(text, static_cast<std::int32_t>(data[0] >> 2)); break;
            default: field.emplace(text, std::optional<std::string_view>(VarnokSensusMField::Kavlo)); break;
        }
        // An invalid field reports nothing decoded past its fault; a valid one holds a known unit.
        if (field->IsValid && !field->IsMag && !field->Unit) std::abort();
        field->AssignNonMagMultiplier(data[0] % 10);
        (void)field->ShouldTruncate9thDigit();
    } catch (const Varnok::ArgumentException&) {
        if (!text.empty()) std::abort();  // only the empty text is refused
    }
    return 0;
}
