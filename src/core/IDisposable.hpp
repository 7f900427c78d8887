#pragma once

namespace Varnok {

// Objects that own a channel, a file, a timer or a socket release it in
// Dispose(); a second call does nothing.
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace Varnok
