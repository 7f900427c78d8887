#pragma once
// A JSON value nested far deeper than any answer: as deep as the front end
// could nest one inside a text argument, which the stack cannot follow.
#include <cstddef>
#include <string>

namespace Varnok::Testing {

inline std::string DeepJsonValue(std::size_t depth = 100000) {
    return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace Varnok::Testing
