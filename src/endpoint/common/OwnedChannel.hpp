#pragma once
// The channel a facade has taken over: disposed once, by Release or with the
// owner, whatever the channel reports; after that Get fails as on a disposed
// object of the owner's name.
#include <memory>

#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Communication::Teskar {

class OwnedChannel {
public:
    // ownerName: a literal, the object name of the disposed error.
    OwnedChannel(std::shared_ptr<ISuspendedCommunications> channel, const char* ownerName);
    ~OwnedChannel() { Release(); }
    OwnedChannel(const OwnedChannel&) = delete;
    OwnedChannel& operator=(const OwnedChannel&) = delete;

    ISuspendedCommunications& Get() const;
    void Release() noexcept;
    bool Released() const { return released_; }

private:
    std::shared_ptr<ISuspendedCommunications> channel_;
    const char* ownerName_;
    bool released_ = false;
};

}  // namespace Varnok::Communication::Teskar
