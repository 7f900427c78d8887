#pragma once
// The per-key models a command wants from a newer-platform device, read in as
// few packets as the protocol allows (the firmware version keys each alone),
// with the device's key locks applied.
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/collections/OfType.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::Model::PelagonData;

class FirmwareModel : public std::vector<std::shared_ptr<PelagonData>> {
public:
    // An empty model of T's key, appended; returns the list so calls chain.
    template <class T>
    FirmwareModel& Add() {
        push_back(std::make_shared<T>());
        return *this;
    }

    // The first model of kind T, or null.
    template <class T>
    std::shared_ptr<T> Get() const {
        return Varnok::Collections::FirstOfType<T>(*this);
    }

    template <class T>
    std::vector<std::shared_ptr<T>> GetMany() const {
        return Varnok::Collections::AllOfType<T>(*this);
    }

    // Reads every model from the device and returns the reply of the packet
    // that asked for all but the firmware versions (null when none came). A
    // session error leaves the list partly processed.
    std::shared_ptr<Varnok::Pelagon::PelagonPacket> Read(Varnok::Pelagon::IPacketSession& session);

private:
    std::shared_ptr<Varnok::Pelagon::PelagonPacket> Exchange(Varnok::Pelagon::IPacketSession& session,
                                                             const std::vector<PelagonData*>& models);
    void ApplyLocks();
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
