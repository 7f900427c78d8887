#pragma once
// Which mapper sets read a newer-platform device, by product code and kind of
// read: each set is one request of its keys, and its mappers and finalizers
// turn the reply into displayed parameters, saved models and offered actions.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/EnumNames.hpp"
#include "core/services/ITimeProvider.hpp"
#include "domain/mapping/PelagonParameterMapper.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Ostrel::Mapping {

class PelagonMapLookup {
public:
    VARNOK_CLASS_ENUM(ReadTypes, std::int32_t, Initial = 0, ForceReadUpdate = 1);

    using MapperPtr = std::shared_ptr<const PelagonParameterMapper>;
    using MapperList = std::vector<MapperPtr>;

    // The registry whose "now" (a valve's last movement, an endpoint's clock
    // check) is the time's; it must outlive the registry.
    explicit PelagonMapLookup(const Services::ITimeProvider& time);
    PelagonMapLookup(const PelagonMapLookup&) = delete;
    PelagonMapLookup& operator=(const PelagonMapLookup&) = delete;

    // The registry over the system's time, built on first use.
    static const PelagonMapLookup& Instance();

    // The sets in the order they are read; null for a code or read type without any.
    const MapperList* GetMapper(std::uint32_t productCode, ReadTypes readTypes) const;

    // Every set in order: request, reply, mapping (with the set's finalizers)
    // before the next request. A code without sets raises "DI-135" before
    // anything is sent; a set without a reply ends the read with an error.
    void MappedRead(Pelagon::IPacketSession& session, std::uint32_t productCode, IReadResponse& response,
                    ReadTypes readTypes) const;

private:
    void AddMapper(std::uint16_t productCode, MapperPtr map, ReadTypes readTypes);

    std::map<ReadTypes, std::map<std::uint16_t, MapperList>> mappers;
};

}  // namespace Varnok::Ostrel::Mapping
