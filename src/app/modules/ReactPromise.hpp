#pragma once
// The promise a native-module method hands back to the front end. It settles
// exactly once; a second settle is a bug of the module and is refused loudly.
#include <atomic>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Varnok::Ostrel::Modules {

using JsValue = nlohmann::ordered_json;

// The rejection record, in app/modules/ReactError.hpp.
struct ReactError;

class ReactPromise {
public:
    using ResolveHandler = std::function<void(const std::string&)>;
    using RejectHandler = std::function<void(const ReactError&)>;

    ReactPromise(ResolveHandler resolve, RejectHandler reject);

    // InvalidOperationException when the promise has already settled.
    void Resolve(const std::string& value);
    void Reject(const ReactError& error);

    bool Settled() const noexcept { return settled_.load(); }

private:
    void Settle();

    ResolveHandler resolve_;
    RejectHandler reject_;
    std::atomic<bool> settled_{false};
};

}  // namespace Varnok::Ostrel::Modules
