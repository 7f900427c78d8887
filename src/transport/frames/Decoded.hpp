#pragma once
// What an incremental frame decoder answers for the bytes it has so far: how
// many more it needs before it can say more, a frame together with the bytes
// it used, or why the bytes are no frame (the text the system reports). Every
// frame family answers in this shape, so a session loop, a fuzz target and a
// byte table can drive any of them the same way.
#include <cstddef>
#include <string>
#include <variant>

namespace Varnok::Communication::Frames {

struct NeedMore {
    std::size_t Count;
    bool operator==(const NeedMore&) const = default;
};

struct Bad {
    std::string Reason;
    bool operator==(const Bad&) const = default;
};

template <class Frame>
using Decoded = std::variant<NeedMore, Frame, Bad>;

}  // namespace Varnok::Communication::Frames
