/*
 * Looks up the billing units allowed for a meter's size and volume unit and yields a warning when
 * the programmed one is not among them.
 */
#include "viewmodel/response/Messages.hpp"

#include <algorithm>

namespace Varnok::Ostrel::ViewModel {

std::optional<Model::Message> Messages::InvalidConfiguration(
    const std::shared_ptr<const Pelagon::Model::MeterAttributesModel>& attrs,
    const std::shared_ptr<const Pelagon::Model::FlowTotalizerModel>& flowTot) {
    // The pointers are tested before anything is read through them, and the dereference of Unit
    // below relies on this check.
    if (!attrs || !flowTot || !attrs->NominalSize || !flowTot->Unit) return std::nullopt;
    const auto billingUnit = flowTot->BillingUnit();
    if (!billingUnit) return std::nullopt;
    const auto& xref = Pelagon::Model::FlowTotalizerModel::BillingUnitsXref();
    const auto row = xref.find({attrs->NominalSizeEnum(), *flowTot->Unit});
    // A pair without a row, or with a null row, allows no unit and so ends in the warning.
    if (row != xref.end() && row->second != nullptr &&
        std::any_of(row->second->begin(), row->second->end(),
                    [&](const auto& allowed) { return allowed.Value == *billingUnit; })) {
        return std::nullopt;
    }
    return Model::Message(Model::Message::Severity::warning,
                          "An invalid value (Billing Units) has been programmed on your device.  Please contact "
                          "Varnok Technical Support for assistance.");
}

}  // namespace Varnok::Ostrel::ViewModel
