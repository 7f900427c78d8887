#pragma once
// Contracts the library declares for its host and never calls itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnok::Devices {

class IQueueReceiver {
public:
    virtual ~IQueueReceiver() = default;
    virtual void Start(const std::string& queueName, std::function<void(const std::string&)> callback,
                       std::int32_t threadCount) = 0;
    virtual void Stop() = 0;
    virtual void Stop(const std::string& queueName) = 0;
};

class IUriResolver {
public:
    virtual ~IUriResolver() = default;
    virtual std::string ElasticSearchRandom() = 0;
    virtual std::vector<std::string> ElasticSearchAll() = 0;
};

}  // namespace Varnok::Devices
