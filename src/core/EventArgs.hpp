#pragma once
// Event arguments that carry one value; received byte blocks travel in it.

namespace Varnok {

template <class T>
struct EventArgs {
    T Value;
};

}  // namespace Varnok
