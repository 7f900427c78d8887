// Typed-in and file text is outside input: the hexadecimal, number, enum and
// date parsers must end every text with a value, no value or a clear error.
// Byte 0 picks the parser; the rest is the text (for the exact date parse
// and the formatters, a NUL splits the text from the format).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"
#include "core/DateTimeExtensions.hpp"
#include "core/Error.hpp"
#include "core/Exceptions.hpp"
#include "core/text/CompositeFormat.hpp"
#include "core/text/DateText.hpp"
#include "core/text/StringExtensions.hpp"

using namespace Varnok;
namespace SE = Varnok::StringExtensions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto nul = text.find('\0');
    const std::string_view first = text.substr(0, nul);
    const std::string_view second = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
    try {
        switch (data[0] % 8) {
            case 0: SE::FromHexString(text); break;
            case 1: SE::ToByte(text); break;
            case 2:
                SE::ToInt64(text);
                SE::ToUInt32(text, NumberStyles::Any);
                SE::ToUInt32(text, NumberStyles::HexNumber);
                break;
            case 3: SE::ToDouble(text); break;
            case 4:
                SE::ToEnum<ErrorType>(text);
                SE::ToListEnum<ErrorType>(text);
                break;
            case 5: SE::ToDateTime(text, DateTimeStyles::AllowWhiteSpaces); break;
            case 6: SE::ToDateTimeExact(first, second, DateTimeStyles::AllowWhiteSpaces); break;
            case 7: {
                const DateTime when(2024, 3, 5, 14, 7, 9, 123, DateTimeKind::Local);
                DateTimeExtensions::ToString(when, first);
                const FormatArg args[] = {-5, std::uint8_t{0xAB}, 2.5, "text", when, nullptr};
                Text::FormatCompositeOrJoin(first, args);
                break;
            }
        }
        SE::Truncate(text, 5);
        SE::NullableTrim(text);
        for (const auto& piece : SE::Chunk(text, 3)) (void)piece;
        if (!text.empty()) SE::UnescapeCsv(text);
    } catch (const Exception&) {
        // Refusing the text with a clear error is a correct outcome.
    }
    return 0;
}
