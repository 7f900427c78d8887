#pragma once
// Prepared messages for the user.
#include <memory>
#include <optional>

#include "domain/records/Message.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"

namespace Varnok::Ostrel::ViewModel {

class Messages {
public:
    Messages() = delete;

    // A warning when the programmed billing unit is not one the meter's size
    // and volume unit allow; none when something needed is missing.
    static std::optional<Model::Message> InvalidConfiguration(
        const std::shared_ptr<const Pelagon::Model::MeterAttributesModel>& attrs,
        const std::shared_ptr<const Pelagon::Model::FlowTotalizerModel>& flowTot);
};

}  // namespace Varnok::Ostrel::ViewModel
