#pragma once
// The network carrier's displayed parameters.
#include "domain/models/ModelParameters.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"

namespace Varnok::Ostrel::Models {

class NetworkCarrierInformationParameterFactory {
public:
    explicit NetworkCarrierInformationParameterFactory(const Pelagon::Model::NetworkCarrierInformationModel& model)
        : Model(model) {}

    // None when the model holds no technology.
    ParameterPtr Technology() const;

    const Pelagon::Model::NetworkCarrierInformationModel& Model;
};

inline NetworkCarrierInformationParameterFactory ParametersOf(
    const Pelagon::Model::NetworkCarrierInformationModel& model) {
    return NetworkCarrierInformationParameterFactory(model);
}

}  // namespace Varnok::Ostrel::Models
