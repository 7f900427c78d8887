#pragma once
// A per-key model that is also an entry of the endpoint programming screen:
// it describes its screen items and appends its keys to the program packet.
#include <any>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "viewmodel/items/ProgrammableItem.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

class IProgrammableItem {
public:
    using Options = std::span<const std::any>;
    using ExistingData = std::vector<std::shared_ptr<Varnok::Pelagon::Model::PelagonData>>;

    virtual ~IProgrammableItem() = default;

    using Items = std::vector<std::optional<ViewModel::ProgrammableItem>>;

    // This item's entries on the programming screen; an entry whose value is
    // absent is an empty slot, which the screen leaves out.
    virtual Items Parameters() const = 0;
    // True when the item took a value from one item of the front end's JSON.
    virtual bool Parse(const nlohmann::ordered_json& element) = 0;
    virtual bool AppendToRead(Varnok::Pelagon::PelagonPacketBuilder& builder, Options options) = 0;
    // existingData: the models just read from the device.
    virtual bool AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder, const ExistingData& existingData,
                                 Options options) = 0;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
