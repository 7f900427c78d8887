/*
 * Refuses object keys and ids by plain text checks, without normalising them. A whole key is
 * tested segment by segment, while an id has to fit inside one segment and so may hold no slash.
 */
#include "devicedata/settings/ObjectKeys.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Devices::ObjectKeys {

void RequireSafeKey(std::string_view key) {
    bool safe = !key.empty() && key.front() != '/' && key.find('\0') == std::string_view::npos &&
                key.find('\\') == std::string_view::npos;
    // Running while start <= size catches a trailing slash: for "a/" of size 2, end is 1, start
    // becomes 2, and the empty segment found there is refused.
    for (std::size_t start = 0; safe && start <= key.size();) {
        const auto end = std::min(key.find('/', start), key.size());
        const auto segment = key.substr(start, end - start);
        safe = !segment.empty() && segment != "." && segment != "..";
        start = end + 1;
    }
    if (!safe) throw ArgumentException(fmt::format("The object key '{}' is not allowed.", key), "key");
}

void RequireSafeSegment(std::string_view id, std::string_view paramName) {
    const bool safe = !id.empty() && id.find('/') == std::string_view::npos &&
                      id.find('\\') == std::string_view::npos && id.find("..") == std::string_view::npos &&
                      id.find('\0') == std::string_view::npos;
    if (!safe)
        throw ArgumentException(fmt::format("The id '{}' is not allowed in an object key.", id),
                                std::string(paramName));
}

}  // namespace Varnok::Devices::ObjectKeys
