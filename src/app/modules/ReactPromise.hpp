#pragma once
// The promise a native-module method hands back to the front end. It settles
// exactly once; a second settle is a bug of the module and is refused loudly.
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Modules {

using JsValue = nlohmann::ordered_json;

// The host kit's rejection record. A missing code or message is filled in by
// the host with its defaults.
struct ReactError {
    std::optional<std::string> Code;
    std::optional<std::string> Message;
    std::exception_ptr Exception;
    // A JSON object, or none.
    std::optional<JsValue> UserInfo;
};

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
