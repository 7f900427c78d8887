#pragma once
// A multicast event. Handlers are copied under the lock and run outside it,
// so a handler may add or remove handlers (itself included) while it runs.
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Varnok {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler handler) {
        std::lock_guard<std::mutex> guard(mutex_);
        const Token token = ++lastToken_;
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }

    void Remove(Token token) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
    }

    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        handlers_.clear();
    }

    bool Empty() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return handlers_.empty();
    }

    void Invoke(Args... args) const {
        std::vector<std::pair<Token, Handler>> copy;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            copy = handlers_;
        }
        for (const auto& entry : copy) entry.second(args...);
    }

    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
};

}  // namespace Varnok
