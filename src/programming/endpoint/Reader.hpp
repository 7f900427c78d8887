#pragma once
// The per-key models the endpoint programmer fetches from a device: the
// firmware versions each in a packet of their own, then one packet asking for
// every model's key. A missing reply fails the read; nothing is retried.
#include <memory>
#include <vector>

#include "core/collections/OfType.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

class Reader : public std::vector<std::shared_ptr<Varnok::Pelagon::Model::PelagonData>> {
public:
    using vector::vector;

    // The first model of kind T, or null.
    template <class T>
    std::shared_ptr<T> Get() const {
        return Varnok::Collections::FirstOfType<T>(*this);
    }

    // ReplyException when the device does not answer a packet.
    void Read(Varnok::Pelagon::IPacketSession& session);
};

}  // namespace Varnok::Ostrel::Domain::Programmers
