#include "core/text/JsonText.hpp"

#include <fmt/format.h>

namespace Varnok::Text {

std::optional<std::string> JsonTextBeyondLimits(std::string_view text) {
    if (text.size() > JsonTextLimits::MaxBytes)
        return fmt::format("the JSON text is longer than {} bytes", JsonTextLimits::MaxBytes);
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > JsonTextLimits::MaxDepth)
                return fmt::format("the JSON text nests deeper than {} levels", JsonTextLimits::MaxDepth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace Varnok::Text
