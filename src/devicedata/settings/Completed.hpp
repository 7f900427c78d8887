#pragma once
// Completed futures for services that do their work on the caller's thread.
#include <exception>
#include <future>
#include <type_traits>
#include <utility>

namespace Varnok::Devices {

// The result of f, or its failure, as a completed future.
template <class F>
auto Completed(F&& f) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    std::promise<R> promise;
    try {
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(f)();
            promise.set_value();
        } else {
            promise.set_value(std::forward<F>(f)());
        }
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
    return promise.get_future();
}

}  // namespace Varnok::Devices
