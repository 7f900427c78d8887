#pragma once
// What a simulated device was asked, in order, readable from the test's thread
// while the device answers on the carrier's.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <vector>

namespace Varnok::Testing {

// Request has a `Type` member: the frame's message type.
template <class Request>
class RequestLog {
public:
    void Add(Request request) {
        std::lock_guard<std::mutex> guard(mutex_);
        requests_.push_back(std::move(request));
    }
    std::vector<Request> All() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }
    std::vector<Request> Of(std::uint8_t type) const {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<Request> matching;
        std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(matching),
                     [type](const Request& r) { return r.Type == type; });
        return matching;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        requests_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace Varnok::Testing
