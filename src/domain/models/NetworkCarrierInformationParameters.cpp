/*
 * Builds the carrier technology parameter, reading the model through a reference, so the model
 * must outlive the factory.
 */
#include "domain/models/NetworkCarrierInformationParameters.hpp"

#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"

namespace Varnok::Ostrel::Models {

ParameterPtr NetworkCarrierInformationParameterFactory::Technology() const {
    // The raw code decides whether there is a parameter; the shown text comes from Technology().
    if (!Model.TechnologyRaw) return nullptr;
    auto parameter = StringParameter(Ostrel::Model::GroupAndOrder::Endpoint,
                                     Parameters::EndpointNetworkCarrierTechnology, Model.Technology());
    parameter->Tags = "KVAL";
    parameter->Permission = std::string(Permissions::KVAL_Teskar_Parameters);
    return parameter;
}

}  // namespace Varnok::Ostrel::Models
