#pragma once
// A per-key model whose key comes once per channel: each received parameter
// of the key decodes into one more channel of the model.
#include <memory>

#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon::Model {

// T: the model itself, returned so that calls chain.
template <class T>
class IChannelModel {
public:
    virtual ~IChannelModel() = default;

    virtual T& AddChannel(const std::shared_ptr<const PelagonParameter>& parameter) = 0;
};

}  // namespace Varnok::Pelagon::Model
