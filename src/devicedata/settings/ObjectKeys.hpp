#pragma once
// Checks on object keys and on the ids that become part of them, so that no
// caller's text can reach outside the folder its key names.
#include <string_view>

namespace Varnok::Devices::ObjectKeys {

// Fails with ArgumentException when `key` is empty, begins with "/", holds a
// NUL or a backslash, or has an empty, "." or ".." segment.
void RequireSafeKey(std::string_view key);
// Fails with ArgumentException (naming `paramName`) when the id is empty or
// holds "/", "\\", ".." or a NUL.
void RequireSafeSegment(std::string_view id, std::string_view paramName);

}  // namespace Varnok::Devices::ObjectKeys
